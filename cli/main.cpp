// quornel: runs the Quornel filters on files and streams.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/install_layout.h"

int main(int argc, char** argv) {
  using quornel::cli::_;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The commands report their own failures; this is the last line of
  // defence, so that nothing unforeseen ends the program without a word.
  try {
    quornel::cli::StartMessages(quornel::cli::DefaultLocaleDirectory(quornel::cli::ProgramDirectory()));
    const int status = quornel::cli::Main(args, std::cout, std::cerr);
    // What went to std::cout (lists, help) counts only once it is out.
    if (!std::cout.flush()) {
      std::cerr << "quornel: " << _("cannot write to standard output") << "\n";
      return status == 0 ? 1 : status;
    }
    return status;
  } catch (const std::exception& e) {
    std::cerr << "quornel: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "quornel: " << _("unexpected failure") << "\n";
  }
  return 1;
}
