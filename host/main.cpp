// quornel: runs the Quornel filters on files and streams.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The commands report their own failures; this is the last line of
  // defence, so that nothing unforeseen ends the program without a word.
  try {
    return quornel::host::Main(args, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "quornel: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "quornel: unexpected failure\n";
  }
  return 1;
}
