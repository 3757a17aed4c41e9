// The configuration file: what it says, what it refuses (naming the file,
// the line and the key), and how its globs match paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/check/check_config.h"

namespace quornel::engine {
namespace {

namespace fs = std::filesystem;

TEST(CheckConfig, ReadsEveryKey) {
  const std::string text = R"(
rules = ["shift_jis", "nfc"]
codepage = 1252
severity = "error"
exclude = ["vendor/**", "*.min.js"]

[paths."docs/**"]
rules = ["jis-charset"]

[paths."*.md"]
rules = ["nfc", "hankaku-kana"]
)";
  CheckConfig config;
  std::string error;
  // ParseCheckConfig is given the file's own path as well as its text, and records the path's
  // parent as the folder its globs are relative to: "/project/.quornel.toml" gives "/project".
  ASSERT_TRUE(ParseCheckConfig(text, "/project/.quornel.toml", config, error)) << error;
  EXPECT_EQ(config.directory, fs::path("/project"));
  EXPECT_EQ(config.rules, (std::vector<std::string>{"shift_jis", "nfc"}));
  EXPECT_EQ(config.codePage, 1252u);
  EXPECT_EQ(config.severity, CheckSeverity::Error);
  // The first table that matches wins, in the file's order.
  EXPECT_EQ(config.RulesFor("/project/docs/guide.md"), (std::vector<std::string>{"jis-charset"}));
  EXPECT_EQ(config.RulesFor("/project/notes/a.md"), (std::vector<std::string>{"nfc", "hankaku-kana"}));
  // A path that no [paths] table matches falls back to the top-level rules list.
  EXPECT_EQ(config.RulesFor("/project/src/a.txt"), config.rules);
  EXPECT_EQ(config.RulesFor("/elsewhere/docs/a.txt"), config.rules) << "globs are relative to the file's folder";
  EXPECT_TRUE(config.Excludes("/project/vendor/lib/x.txt"));
  EXPECT_TRUE(config.Excludes("/project/vendor", true));
  EXPECT_FALSE(config.Excludes("/project/vendor", false));
  EXPECT_TRUE(config.Excludes("/project/web/app.min.js"));
  EXPECT_FALSE(config.Excludes("/project/web/app.js"));
}

TEST(CheckConfig, MistakesNameTheFileLineAndKey) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"rules = [\"shift_jis\"]\nrule = [\"nfc\"]\n", "/p/.quornel.toml:2: unknown key 'rule'"},
      {"rules = \"nfc\"\n", "/p/.quornel.toml:1: 'rules' must be a list of strings"},
      {"rules = [\"nfc\", 3]\n", "/p/.quornel.toml:1: 'rules' must be a list of strings"},
      {"\nrules = [\"nfc\", \"sjis\"]\n", "/p/.quornel.toml:2: unknown rule 'sjis' in 'rules'"},
      {"codepage = \"932\"\n", "/p/.quornel.toml:1: 'codepage' must be a code page number"},
      {"codepage = 70000\n", "/p/.quornel.toml:1: 'codepage' must be a code page number"},
      {"severity = \"fatal\"\n", "/p/.quornel.toml:1: 'severity' must be"},
      {"exclude = [1]\n", "/p/.quornel.toml:1: 'exclude' must be a list of strings"},
      {"paths = 3\n", "/p/.quornel.toml:1: 'paths' must be a table"},
      {"[paths.\"docs/**\"]\nrulez = []\n", "/p/.quornel.toml:2: unknown key 'rulez' in [paths.\"docs/**\"]"},
      {"rules = [\"nfc\"\n", "/p/.quornel.toml:"},  // not TOML
  };
  // Each case gets a fresh config and error string, so nothing a failed parse left behind carries
  // into the next case.
  for (const auto& c : cases) {
    CheckConfig config;
    std::string error;
    EXPECT_FALSE(ParseCheckConfig(c.text, "/p/.quornel.toml", config, error)) << c.text;
    // rfind(says, 0) returns 0 only when the message begins with the expected text, so a case may
    // give just a prefix, such as the file name alone for text that is not TOML.
    EXPECT_EQ(error.rfind(c.says, 0), 0u) << c.text << "\n" << error;
  }
}

// Text other than ASCII in every kind of string and in comments reads as
// written; elsewhere, where TOML allows none, it is refused without being
// handed to the TOML reader (whose whitespace test is undefined for it).
TEST(CheckConfig, TextOtherThanAsciiInStringsAndComments) {
  // The text opens with a UTF-8 byte order mark that the parser must skip. Per TOML, the
  // single-quoted literal keeps its backslash, the line-ending backslash in the triple-quoted
  // basic string drops the line feed and the spaces after it (giving "aéé"), and four closing
  // quotes on the multi-line literal leave one quote in its value.
  const std::string text =
      "\xEF\xBB\xBF# \u8A2D\u5B9A \uFEBF\n"
      "exclude = [\"\u65E5\u672C/**\", '\u6587\u66F8\\*.txt', \"\"\"a\u00E9\\\n   \u00E9\"\"\", "
      "'''\n\U00020B9F\"x'''']\n"
      "[paths.\"\u8CC7\u6599/**\"]  # \u00E9\n"
      "rules = [\"nfc\"]\n";
  CheckConfig config;
  std::string error;
  ASSERT_TRUE(ParseCheckConfig(text, "/p/.quornel.toml", config, error)) << error;
  EXPECT_EQ(config.exclude,
            (std::vector<std::string>{"\u65E5\u672C/**", "\u6587\u66F8\\*.txt", "a\u00E9\u00E9", "\U00020B9F\"x'"}));
  ASSERT_EQ(config.paths.size(), 1u);
  EXPECT_EQ(config.paths[0].glob, "\u8CC7\u6599/**");
  const struct {
    const char* text;
    const char* says;
  } refused[] = {
      {"\xEF\xBA\xBFuZ = 1\n", "/p/.quornel.toml:1: a character other than ASCII outside a string or comment"},
      {"rules = [\"nfc\"]\n\u00E9 = 1\n", "/p/.quornel.toml:2: a character other than ASCII"},
      // A basic string continued by a backslash at the line's end still
      // counts the line it ends.
      {"exclude = [\"a\\\n  b\"]\n\u00E9 = 1\n", "/p/.quornel.toml:3: a character other than ASCII"},
      {"exclude = [\"a\\\u00E9\"]\n", "/p/.quornel.toml:1: an escape sequence TOML does not have"},
      {"exclude = [\"\xC3\"]\n", "/p/.quornel.toml:1: bytes that are not UTF-8"},
      {"exclude = [\"\xED\xA0\x80\"]\n", "/p/.quornel.toml:1: bytes that are not UTF-8"},
  };
  // The config and error from the accepted text are reused here, so each refusal must come from
  // the input itself and not from earlier state.
  for (const auto& c : refused) {
    EXPECT_FALSE(ParseCheckConfig(c.text, "/p/.quornel.toml", config, error)) << c.text;
    EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
  }
}

TEST(CheckConfig, GlobsMatchAsLintersMatchThem) {
  const struct {
    const char* glob;
    const char* path;
    bool matches;
  } cases[] = {
      {"*.txt", "a.txt", true},          {"*.txt", "docs/deep/a.txt", true},  // one name: any depth
      {"docs/*.txt", "docs/a.txt", true}, {"docs/*.txt", "docs/x/a.txt", false},
      {"docs/**", "docs/x/y/a.txt", true}, {"docs/**/*.md", "docs/a.md", true},
      {"docs/**/*.md", "docs/x/y/a.md", true}, {"docs/**/*.md", "docs/x/y/a.txt", false},
      {"docs/", "docs/a.txt", true},      {"/a.txt", "x/a.txt", false},
      {"/a.txt", "a.txt", true},          {"a?.txt", "ab.txt", true},
      {"a?.txt", "a/.txt", false},        {"[ab].txt", "b.txt", true},
      {"[!ab].txt", "b.txt", false},      {"src/*", "src2/a", false},
  };
  // GlobMatches takes a glob and a path relative to the config's folder. A glob with no slash
  // matches a name at any depth, a leading slash anchors it to the folder, and "?" or "*" never
  // cross a slash.
  for (const auto& c : cases) EXPECT_EQ(GlobMatches(c.glob, c.path), c.matches) << c.glob << " " << c.path;
}

TEST(CheckConfig, TheNearestFileAboveWins) {
  // The process id keeps concurrent runs in separate folders, and removing the folder first clears
  // anything a previous run left.
  const fs::path root = fs::temp_directory_path() / ("quornel-config-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "a" / "b" / "c");
  // Each ofstream is a temporary, closed at the end of its statement, so the file is written
  // before FindCheckConfig reads it.
  std::ofstream(root / ".quornel.toml") << "rules = [\"nfc\"]\n";
  std::ofstream(root / "a" / "b" / ".quornel.toml") << "rules = [\"jis-charset\"]\n";
  CheckConfig config;
  std::string error;
  // The search starts from the file's folder "c", which has no config, and walks upward; "b" is
  // the nearest folder that has one.
  ASSERT_TRUE(FindCheckConfig(root / "a" / "b" / "c" / "x.txt", config, error)) << error;
  EXPECT_EQ(config.file, root / "a" / "b" / ".quornel.toml");
  EXPECT_EQ(config.rules, (std::vector<std::string>{"jis-charset"}));
  // From "a", which has no config yet, the search walks up to the root's file.
  ASSERT_TRUE(FindCheckConfig(root / "a" / "x.txt", config, error)) << error;
  EXPECT_EQ(config.rules, (std::vector<std::string>{"nfc"}));
  // A broken file in a nearer folder makes the search fail rather than fall back to the root's
  // file, and the error names that file and its line.
  std::ofstream(root / "a" / ".quornel.toml") << "rules = 1\n";
  EXPECT_FALSE(FindCheckConfig(root / "a" / "x.txt", config, error));
  EXPECT_NE(error.find((root / "a" / ".quornel.toml").string() + ":1:"), std::string::npos) << error;
  fs::remove_all(root);
}

}  // namespace
}  // namespace quornel::engine
