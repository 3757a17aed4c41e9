// The manual page and the shell completions against quornel's own help:
// every option `quornel COMMAND --help` lists is in the manual page's part
// for COMMAND (or among its global options) and in each completion's part
// for COMMAND (the bash and zsh case branch, the fish lines whose condition
// names it); quornel's own options, which every command takes, anywhere in
// the file. And every long option the files name is one quornel has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_fixture.h"
#include "common/files.h"

namespace {

using quornel::testing::ReadFile;

const std::string kSource = QUORNEL_SOURCE_DIR;

// The first words of the lines of `heading` ("options:", "commands:") in a
// help text: the option names ("-o", "--output") or the command names.
std::vector<std::string> Listed(const std::string& help, const std::string& heading) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != ' ') {
      inside = line == heading;
      continue;
    }
    if (!inside || line.size() < 3 || line[2] == ' ') continue;  // a description goes on
    // "  -o, --output FILE   write ...": the names are the words up to the
    // first that does not start with -; a command is the first word.
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (heading == "options:" && word[0] != '-') break;
      if (word.back() == ',') word.pop_back();
      names.push_back(word);
      if (heading != "options:") break;
    }
  }
  return names;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Whether `word` stands in `text` as a word of its own (not inside a longer
// option name).
bool HasWord(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool startsWord = at == 0 || !IsNameChar(text[at - 1]);
    const std::size_t end = at + word.size();
    if (startsWord && (end == text.size() || !IsNameChar(text[end]))) return true;
  }
  return false;
}

// The part of the manual page that begins with the line starting `start`
// and ends before the next line that starts with one of `ends` (a section
// heading, #; a command, *).
std::string ManPart(const std::string& page, const std::string& start, const std::string& ends) {
  const std::size_t at = page.find("\n" + start);
  if (at == std::string::npos) return "";
  std::size_t end = page.find('\n', at + 1);
  while (end != std::string::npos && end + 1 < page.size() && ends.find(page[end + 1]) == std::string::npos) {
    end = page.find('\n', end + 1);
  }
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A shell script's case branch for `command` ("run)" or "guess|demo)"), to
// its ";;".
std::string CaseBranch(const std::string& script, const std::string& command) {
  std::istringstream lines(script);
  std::string branch;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (!inside) {
      const std::size_t first = line.find_first_not_of(' ');
      const std::size_t paren = line.find(')');
      if (first == std::string::npos || paren == std::string::npos || paren < first) continue;
      std::istringstream labels(line.substr(first, paren - first));
      for (std::string label; std::getline(labels, label, '|');) inside = inside || label == command;
      if (!inside) continue;
    }
    branch += line + "\n";
    if (line.find(";;") != std::string::npos) break;
  }
  return branch;
}

// The fish lines whose condition names `command` among the commands seen.
std::string FishLines(const std::string& script, const std::string& command) {
  std::istringstream lines(script);
  std::string found;
  const std::string seen = "__fish_seen_subcommand_from ";
  for (std::string line; std::getline(lines, line);) {
    for (std::size_t at = line.find(seen); at != std::string::npos; at = line.find(seen, at + 1)) {
      const std::size_t from = at + seen.size();
      const std::size_t end = line.find_first_of(";\"", from);
      std::istringstream words(line.substr(from, end - from));
      for (std::string word; words >> word;) {
        if (word == command) found += line + "\n";
      }
    }
  }
  return found;
}

// How fish names an option: -l output, -s o.
std::string FishName(const std::string& option) {
  return option.rfind("--", 0) == 0 ? "-l " + option.substr(2) : "-s " + option.substr(1);
}

class CliHelpAgreement : public quornel::testing::CliTest {
 protected:
  // Each command's options, and quornel's own under "".
  std::map<std::string, std::vector<std::string>> Options() {
    std::map<std::string, std::vector<std::string>> options;
    const auto top = Quornel("--help");
    EXPECT_EQ(top.status, 0) << top.err;
    options[""] = Listed(top.out, "options:");
    const std::vector<std::string> commands = Listed(top.out, "commands:");
    EXPECT_GE(commands.size(), 8u) << top.out;
    for (const std::string& command : commands) {
      const auto help = Quornel(command + " --help");
      EXPECT_EQ(help.status, 0) << command << ": " << help.err;
      options[command] = Listed(help.out, "options:");
      EXPECT_FALSE(options[command].empty()) << command;
    }
    return options;
  }
};

TEST_F(CliHelpAgreement, ReadsTheHelpAsItIsLaidOut) {
  const std::string help =
      "usage: x\n\noptions:\n  -o, --output FILE          write to FILE\n"
      "                             --not-this, a description\n  --fix                      "
      "fix\n\ncommands:\n  run                        filter\n";
  EXPECT_EQ(Listed(help, "options:"), (std::vector<std::string>{"-o", "--output", "--fix"}));
  EXPECT_EQ(Listed(help, "commands:"), (std::vector<std::string>{"run"}));
  EXPECT_TRUE(HasWord("a --no-config b", "--no-config"));
  EXPECT_FALSE(HasWord("a --no-config b", "--config"));
  EXPECT_EQ(CaseBranch("  case $x in\n    guess|demo) a --x ;;\n    run) b\n      --y ;;\n", "run"),
            "    run) b\n      --y ;;\n");
}

TEST_F(CliHelpAgreement, EveryOptionIsInTheManualPageAndEachCompletion) {
  const auto options = Options();
  const std::set<std::string> global(options.at("").begin(), options.at("").end());
  const std::string page = ReadFile(kSource + "/packaging/linux/quornel.1.scd");
  const std::string bash = ReadFile(kSource + "/packaging/linux/completions/quornel.bash.in");
  const std::string zsh = ReadFile(kSource + "/packaging/linux/completions/_quornel.in");
  const std::string fish = ReadFile(kSource + "/packaging/linux/completions/quornel.fish.in");
  ASSERT_FALSE(page.empty() || bash.empty() || zsh.empty() || fish.empty());
  const std::string globalPart = ManPart(page, "# GLOBAL OPTIONS", "#");
  ASSERT_FALSE(globalPart.empty());

  for (const auto& [command, names] : options) {
    const std::string manPart = command.empty() ? globalPart : ManPart(page, "*" + command + "*", "*#");
    if (!command.empty()) {
      EXPECT_FALSE(manPart.empty()) << "no part for " << command << " in the manual page";
      for (const std::string* script : {&bash, &zsh, &fish}) {
        EXPECT_TRUE(HasWord(*script, command)) << command << " is not completed";
      }
    }
    for (const std::string& name : names) {
      const std::string where = (command.empty() ? "quornel" : command) + " " + name;
      const std::string bold = "*" + name + "*";
      EXPECT_TRUE(manPart.find(bold) != std::string::npos || globalPart.find(bold) != std::string::npos)
          << where << ": not in the manual page";
      if (command.empty() || global.count(name) > 0) {
        // quornel's own, which the completions offer for every command.
        EXPECT_TRUE(HasWord(bash, name)) << where << ": not in the bash completion";
        EXPECT_TRUE(HasWord(zsh, name)) << where << ": not in the zsh completion";
        EXPECT_TRUE(HasWord(fish, FishName(name))) << where << ": not in the fish completion";
        continue;
      }
      EXPECT_TRUE(HasWord(CaseBranch(bash, command), name)) << where << ": not in the bash completion";
      EXPECT_TRUE(HasWord(CaseBranch(zsh, command), name)) << where << ": not in the zsh completion";
      EXPECT_TRUE(HasWord(FishLines(fish, command), FishName(name)))
          << where << ": not in the fish completion";
    }
  }
}

// The other way round: a long option the files name that quornel does not
// have is one left over or misspelt.
TEST_F(CliHelpAgreement, TheFilesNameNoOptionQuornelLacks) {
  std::set<std::string> known;
  for (const auto& [command, names] : Options()) known.insert(names.begin(), names.end());
  for (const char* file : {"/packaging/linux/quornel.1.scd", "/packaging/linux/completions/quornel.bash.in",
                           "/packaging/linux/completions/_quornel.in"}) {
    const std::string text = ReadFile(kSource + file);
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
      if (at > 0 && IsNameChar(text[at - 1])) continue;
      std::size_t end = at + 2;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      const std::string name = text.substr(at, end - at);
      if (name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[2]))) {
        EXPECT_EQ(known.count(name), 1u) << file << ": " << name;
      }
    }
  }
  std::istringstream fish(ReadFile(kSource + "/packaging/linux/completions/quornel.fish.in"));
  for (std::string line; std::getline(fish, line);) {
    if (line.rfind("complete ", 0) != 0) continue;
    for (std::size_t at = line.find(" -l "); at != std::string::npos; at = line.find(" -l ", at + 1)) {
      const std::size_t end = line.find(' ', at + 4);
      EXPECT_EQ(known.count("--" + line.substr(at + 4, end - at - 4)), 1u) << "fish: " << line;
    }
  }
}

}  // namespace
