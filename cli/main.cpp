// quornel: runs the Quornel filters on files and streams.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/i18n.h"
#include "cli/install_layout.h"
#include "cli/system.h"
#include "platform/unicode_text.h"

namespace {

int Run(const std::vector<std::string>& args) {
  using quornel::cli::_;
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

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16; the program holds them in
// UTF-8, as it holds every name.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(quornel::platform::Utf8Lenient(reinterpret_cast<const char16_t*>(argv[i])));
  }
  quornel::cli::PrepareStandardStreams();
  return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
