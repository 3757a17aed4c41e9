// The command line of quornel: list, run, check, rename, table, guess, demo,
// lsp, --version and --help (quornel's and each command's). Usage errors
// exit 2; no exception leaves Main, whatever the words.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quornel::cli {

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quornel::cli
