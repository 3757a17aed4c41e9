// The message catalogues in po/: the template is what the sources say now
// (po/update.sh makes it again), and each language's catalogue translates
// every message of it, keeping the places values go into ({0}, %s).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"

namespace {

namespace fs = std::filesystem;
using quornel::testing::ReadFile;

const fs::path kPo = fs::path(QUORNEL_SOURCE_DIR) / "po";

struct Entry {
  std::string msgid;
  std::string plural;                // msgid_plural, if any
  std::map<int, std::string> msgstr; // by plural form (0 without one)
  bool fuzzy = false;
};

// The string of a PO line's quoted part: "a\"b\n" is a"b and a line feed.
std::string Unquote(const std::string& quoted) {
  std::string text;
  for (std::size_t i = quoted.find('"') + 1; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] != '\\') {
      text += quoted[i];
      continue;
    }
    const char c = quoted[++i];
    text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return text;
}

// The entries of a .po or .pot file, the header among them (msgid "").
std::vector<Entry> Entries(const fs::path& file) {
  std::vector<Entry> entries;
  std::istringstream lines(ReadFile(file));
  std::string* continued = nullptr;
  bool fuzzyComing = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("#,", 0) == 0) {
      fuzzyComing = line.find("fuzzy") != std::string::npos;
    } else if (line.rfind("msgid ", 0) == 0) {
      entries.push_back({});
      entries.back().fuzzy = fuzzyComing;
      fuzzyComing = false;
      continued = &entries.back().msgid;
      *continued = Unquote(line);
    } else if (line.rfind("msgid_plural ", 0) == 0) {
      continued = &entries.back().plural;
      *continued = Unquote(line);
    } else if (line.rfind("msgstr", 0) == 0) {
      const int form = line[6] == '[' ? std::atoi(line.c_str() + 7) : 0;
      continued = &entries.back().msgstr[form];
      *continued = Unquote(line);
    } else if (line.rfind("\"", 0) == 0 && continued != nullptr) {
      *continued += Unquote(line);
    } else {
      continued = nullptr;  // a comment or a blank line ends the entry's strings
    }
  }
  return entries;
}

// The places a message takes values: {0}, {1}, ... and %s, %d, ...
std::multiset<std::string> Places(const std::string& message) {
  static const std::regex place(R"(\{[0-9]\}|%[a-z])");
  std::multiset<std::string> places;
  for (std::sregex_iterator it(message.begin(), message.end(), place), end; it != end; ++it) {
    places.insert(it->str());
  }
  return places;
}

std::vector<std::string> Languages() {
  std::vector<std::string> languages;
  std::istringstream lines(ReadFile(kPo / "LINGUAS"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') languages.push_back(line);
  }
  return languages;
}

TEST(Catalogues, TranslateEveryMessageOfTheTemplateKeepingItsValues) {
  std::set<std::string> templated;
  for (const Entry& e : Entries(kPo / "quornel.pot")) templated.insert(e.msgid);
  ASSERT_GT(templated.size(), 1u);
  const std::vector<std::string> languages = Languages();
  ASSERT_FALSE(languages.empty());
  for (const std::string& language : languages) {
    std::set<std::string> translated;
    for (const Entry& e : Entries(kPo / (language + ".po"))) {
      if (e.msgid.empty()) continue;  // the header
      EXPECT_FALSE(e.fuzzy) << language << ": fuzzy: " << e.msgid;
      EXPECT_FALSE(e.msgstr.empty()) << language << ": " << e.msgid;
      for (const auto& [form, text] : e.msgstr) {
        EXPECT_FALSE(text.empty()) << language << ": untranslated: " << e.msgid;
        // A plural form may leave its count unsaid ("one file"), but takes
        // no value the message does not give.
        const std::multiset<std::string> given = Places(e.plural.empty() ? e.msgid : e.plural);
        if (e.plural.empty()) {
          EXPECT_EQ(Places(text), given) << language << ": " << e.msgid << "\n -> " << text;
        } else {
          for (const std::string& place : Places(text)) {
            EXPECT_EQ(given.count(place), 1u) << language << ": " << e.msgid << "\n -> " << text;
          }
        }
        EXPECT_EQ(text.back() == '\n', e.msgid.back() == '\n') << language << ": " << e.msgid;
      }
      translated.insert(e.msgid);
    }
    for (const std::string& msgid : templated) {
      if (!msgid.empty()) {
        EXPECT_EQ(translated.count(msgid), 1u) << language << " lacks: " << msgid;
      }
    }
  }
}

// The template is made from the sources; a message added or changed there
// and not yet extracted (po/update.sh) would never be translated.
TEST(Catalogues, TheTemplateIsCurrent) {
  if (std::system("command -v xgettext >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xgettext (Debian: gettext) is not installed";
  }
  const fs::path fresh = fs::temp_directory_path() / ("quornel-" + std::to_string(::getpid()) + ".pot");
  const std::string command = "sh '" + (kPo / "update.sh").string() + "' --pot '" + fresh.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // The creation date is the one line a new extraction always changes.
  const auto withoutDate = [](const std::string& text) {
    return std::regex_replace(text, std::regex("\"POT-Creation-Date: [^\"]*\"\n"), "");
  };
  const std::string made = withoutDate(ReadFile(fresh));
  fs::remove(fresh);
  EXPECT_EQ(withoutDate(ReadFile(kPo / "quornel.pot")), made)
      << "po/quornel.pot is not what the sources say: run po/update.sh and translate what it adds";
}

}  // namespace
