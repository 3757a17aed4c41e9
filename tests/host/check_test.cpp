// quornel check: the rules against the filters they stand for, the places
// and the messages, and the command as a linter is used (formats, folders
// in a git work tree, standard input, exit statuses).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "platform/convert.h"
#include "host/check_report.h"
#include "host/check_rules.h"
#include "host/cli_fixture.h"
#include "host/plugin_host.h"

namespace quornel::host {
namespace {

using quornel::testing::WriteFile;

// A text with something for every rule: look-alikes of each mapping table,
// JIS X 0213 characters, decomposed and half-width kana, what CP932 lacks.
const std::u16string kCorpus =
    u"abc\u301C\uFF5E\u2212\uFF0D\u2014\u2015\u00A2\uFFE0\u2016\u2225\u203E\uFFE3\n"
    u"\u525D\u5265\U00020B9F\u53F1\u9AD9\u9AD8 \u304B\u3099\u304C \uFF76\uFF9E\uFF8A\uFF9F\uFF71\n"
    u"e\u0301\u00E9 \uAC00\u1100\u1161 \U0001F600 \u2460\u2170 \u00A5\u203E \u304B\u309A\u31F7\u309A\n";

class CheckRulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QUORNEL_ACP", "932", 1);
    plugin_ = new PluginHost();
    std::string error;
    ASSERT_TRUE(plugin_->Load(QUORNEL_PLUGIN_PATH, error)) << error;
  }
  static void TearDownTestSuite() {
    delete plugin_;
    plugin_ = nullptr;
  }

  static std::unique_ptr<CheckRules> Rules(const std::vector<std::string>& names) {
    std::string error;
    auto rules = CheckRules::Make(names, *plugin_, 932, error);
    EXPECT_NE(rules, nullptr) << error;
    return rules;
  }

  // The text with every finding replaced by its proposal.
  static std::u16string Applied(std::u16string_view text, const std::vector<CheckFinding>& findings) {
    std::u16string out;
    std::size_t at = 0;
    for (const CheckFinding& f : findings) {
      out.append(text.substr(at, f.begin - at));
      out.append(f.replacement ? *f.replacement : std::u16string(text.substr(f.begin, f.end - f.begin)));
      at = f.end;
    }
    out.append(text.substr(at));
    return out;
  }

  static PluginHost* plugin_;
};

PluginHost* CheckRulesTest::plugin_ = nullptr;

// The rules learn each filter's mapping one code point at a time; applying
// their proposals must give what the filter makes of the whole text.
TEST_F(CheckRulesTest, EachFilterRuleProposesWhatTheFilterWrites) {
  for (int filter = 0; filter < 9; ++filter) {
    SCOPED_TRACE(kShortNames[filter]);
    const auto rules = Rules({kShortNames[filter]});
    std::vector<CheckFinding> findings;
    rules->Scan(kCorpus, findings);
    const std::u16string whole = plugin_->Execute(filter, kCorpus.c_str());
    EXPECT_EQ(Applied(kCorpus, findings), whole);
    EXPECT_EQ(findings.empty(), whole == kCorpus) << "a rule finds something exactly where its filter changes the text";
    for (const CheckFinding& f : findings) EXPECT_NE(f.replacement, std::nullopt);
  }
}

struct Expected {
  std::size_t line, column, endColumn;
  std::string rule;
  std::u32string found;
  std::optional<std::u32string> replacement;
};

TEST_F(CheckRulesTest, FindingsArePlacedInCharactersAndProposeTheRightText) {
  const auto rules = Rules({"jisx0213-to-0208", "ansi", "jis-charset", "hankaku-kana", "nfc"});
  const std::u16string text =
      u"\U00020B9F\u525D\n"               // 𠮟 takes one column
      u"\uFF76\uFF9E\uFF71\uFF9E\n"       // ｶﾞ joins; ｱﾞ has no composed form
      u"\u304B\u3099 \u304B\u309A\n"      // decomposed が; か゚ is one JIS X 0213 character
      u"\uAC00\U0001F600\u301C\n";
  std::vector<CheckFinding> findings;
  rules->Scan(text, findings);
  const std::vector<LocatedFinding> located = Locate(text, findings, rules->Names());
  const std::vector<Expected> expected = {
      {1, 1, 2, "jisx0213-to-0208", U"\U00020B9F", U"\u53F1"},
      {1, 1, 2, "ansi", U"\U00020B9F", std::nullopt},  // two units, each the default character
      {1, 2, 3, "jisx0213-to-0208", U"\u525D", U"\u5265"},
      {1, 2, 3, "ansi", U"\u525D", std::nullopt},
      {2, 1, 3, "hankaku-kana", U"\uFF76\uFF9E", U"\u30AC"},
      {2, 3, 4, "hankaku-kana", U"\uFF71", U"\u30A2"},
      {2, 4, 5, "hankaku-kana", U"\uFF9E", U"\u309B"},
      {3, 1, 3, "nfc", U"\u304B\u3099", U"\u304C"},
      {3, 2, 3, "ansi", U"\u3099", std::nullopt},
      {3, 2, 3, "jis-charset", U"\u3099", std::nullopt},
      {3, 5, 6, "ansi", U"\u309A", std::nullopt},
      {4, 1, 2, "ansi", U"\uAC00", std::nullopt},
      {4, 1, 2, "jis-charset", U"\uAC00", std::nullopt},
      {4, 2, 3, "ansi", U"\U0001F600", std::nullopt},
      {4, 2, 3, "jis-charset", U"\U0001F600", std::nullopt},
      {4, 3, 4, "ansi", U"\u301C", std::nullopt},
  };
  ASSERT_EQ(located.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const LocatedFinding& got = located[i];
    const Expected& want = expected[i];
    EXPECT_EQ((std::vector<std::size_t>{got.line, got.column, got.endColumn}),
              (std::vector<std::size_t>{want.line, want.column, want.endColumn}));
    EXPECT_EQ(got.rule, want.rule);
    EXPECT_EQ(got.found, want.found);
    EXPECT_EQ(got.replacement, want.replacement);
  }
  EXPECT_EQ(Describe(located[2], 932),
            "U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 U+5265 CJK UNIFIED IDEOGRAPH-5265");
  EXPECT_EQ(Describe(located[12], 932), "U+AC00 HANGUL SYLLABLE GA (not in JIS X 0213:2004)");
  EXPECT_EQ(Describe(located[15], 932), "U+301C WAVE DASH (code page 932 has no look-alike)");
}

TEST_F(CheckRulesTest, UnknownRulesAreRefusedByName) {
  std::string error;
  EXPECT_EQ(CheckRules::Make({"cp932", "sjis-replace"}, *plugin_, 932, error), nullptr);
  EXPECT_NE(error.find("unknown rule 'sjis-replace'"), std::string::npos) << error;
}

TEST(JisCharsetGenerator, CommittedTableIsCurrent) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = "python3 " QUORNEL_SOURCE_DIR "/tables/jis/gen_jis_charset.py --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// --- The command ------------------------------------------------------------------

class CheckCli : public quornel::testing::CliTest {};

TEST_F(CheckCli, ReportsFindingsAsALinterDoesAndExitsByWhatItFound) {
  WriteFile(dir_ / "dirty.txt", "plain line\nx\u301Cy \u525D\n");
  WriteFile(dir_ / "clean.txt", "nothing here\n");
  const auto r = Quornel("check --rule jisx0208 --rule jisx0213-to-0208 dirty.txt clean.txt");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "dirty.txt:2:2: jisx0208: U+301C WAVE DASH \u2192 U+FF5E FULLWIDTH TILDE\n"
            "dirty.txt:2:5: jisx0213-to-0208: U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 U+5265 CJK UNIFIED "
            "IDEOGRAPH-5265\n");
  EXPECT_EQ(r.err, "dirty.txt: 2 findings\n2 findings in 1 file; 2 checked\n");

  EXPECT_EQ(Quornel("check clean.txt").status, 0);
  const auto missing = Quornel("check clean.txt missing.txt");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("missing.txt: No such file or directory"), std::string::npos) << missing.err;
  const auto bad = Quornel("check --rule nonsense clean.txt");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown rule 'nonsense'"), std::string::npos);
}

TEST_F(CheckCli, UndecodableInputIsAnErrorNamingTheByte) {
  WriteFile(dir_ / "latin1.txt", "caf\xE9\n");
  const auto r = Quornel("check --input-encoding utf-8 latin1.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("latin1.txt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("byte offset 3"), std::string::npos) << r.err;
  const auto latin1 = Quornel("check --input-encoding windows-1252 --rule ansi latin1.txt");
  EXPECT_EQ(latin1.status, 1) << latin1.err;
  EXPECT_EQ(latin1.out, "latin1.txt:1:4: ansi: U+00E9 LATIN SMALL LETTER E WITH ACUTE \u2192 U+0065 LATIN SMALL LETTER E\n");
}

TEST_F(CheckCli, EachFileIsReadInTheEncodingGuessedForIt) {
  const std::u16string text = u"\u3053\u308C\u306F\uFF83\uFF7D\uFF84\u306E\u6587\u7AE0\u3067\u3059\u3002\n";
  for (const unsigned codePage : {932u, 51932u}) {
    SCOPED_TRACE(codePage);
    std::string bytes;
    ASSERT_TRUE(platform::AppendWideAsMultiByte(codePage, text, bytes));
    WriteFile(dir_ / "old.txt", bytes);
    const auto r = Quornel("check --rule hankaku-kana old.txt");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "old.txt:1:4: hankaku-kana: U+FF83 HALFWIDTH KATAKANA LETTER TE \u2192 U+30C6 KATAKANA LETTER TE\n"
              "old.txt:1:5: hankaku-kana: U+FF7D HALFWIDTH KATAKANA LETTER SU \u2192 U+30B9 KATAKANA LETTER SU\n"
              "old.txt:1:6: hankaku-kana: U+FF84 HALFWIDTH KATAKANA LETTER TO \u2192 U+30C8 KATAKANA LETTER TO\n");
  }
}

TEST_F(CheckCli, StandardInputGoesByTheNameGiven) {
  const auto r = Quornel("check --rule nfc --stdin-filename notes/a.md -", "\u304B\u3099\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "notes/a.md:1:1: nfc: U+304B HIRAGANA LETTER KA + U+3099 COMBINING KATAKANA-HIRAGANA VOICED "
            "SOUND MARK \u2192 U+304C HIRAGANA LETTER GA\n");
}

TEST_F(CheckCli, MachineReadableFormats) {
  WriteFile(dir_ / "a b.txt", "\u3042\U00020B9F\n");
  const auto json = Quornel("check --rule jisx0213-to-0208 --format json 'a b.txt'");
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out,
            "{\"file\":\"a b.txt\",\"line\":1,\"column\":2,\"end_column\":3,\"rule\":\"jisx0213-to-0208\","
            "\"code_points\":[\"U+20B9F\"],\"text\":\"\U00020B9F\",\"name\":\"CJK UNIFIED IDEOGRAPH-20B9F\","
            "\"replacement\":\"\u53F1\",\"replacement_code_points\":[\"U+53F1\"],\"message\":\"U+20B9F CJK "
            "UNIFIED IDEOGRAPH-20B9F \u2192 U+53F1 CJK UNIFIED IDEOGRAPH-53F1\"}\n");
  const auto github = Quornel("check --rule jisx0213-to-0208 --format github 'a b.txt'");
  EXPECT_EQ(github.out,
            "::warning file=a b.txt,line=1,col=2,endColumn=3,title=quornel jisx0213-to-0208::U+20B9F CJK "
            "UNIFIED IDEOGRAPH-20B9F \u2192 U+53F1 CJK UNIFIED IDEOGRAPH-53F1\n");
  const auto sarif = Quornel("check --rule jisx0213-to-0208 --format sarif 'a b.txt'");
  EXPECT_EQ(sarif.status, 1);
  for (const char* part : {"\"version\":\"2.1.0\"", "\"columnKind\":\"unicodeCodePoints\"",
                           "\"ruleId\":\"jisx0213-to-0208\"", "\"uri\":\"a%20b.txt\"",
                           "\"region\":{\"startLine\":1,\"startColumn\":2,\"endColumn\":3}"}) {
    EXPECT_NE(sarif.out.find(part), std::string::npos) << part << "\n" << sarif.out;
  }
}

TEST_F(CheckCli, FoldersLeaveOutWhatGitIgnoresAndBinaryFiles) {
  const std::filesystem::path tree = dir_ / "tree";  // apart from the fixture's own files
  std::filesystem::create_directories(tree / "src");
  std::filesystem::create_directories(tree / "build");
  ASSERT_EQ(std::system(("git init -q '" + tree.string() + "'").c_str()), 0);
  WriteFile(tree / ".gitignore", "build/\n*.log\n");
  WriteFile(tree / "src" / "b.txt", "\u525D\n");
  WriteFile(tree / "src" / "a.txt", "\u525D\n");
  WriteFile(tree / "build" / "out.txt", "\u525D\n");
  WriteFile(tree / "run.log", "\u525D\n");
  WriteFile(tree / "image.bin", std::string("\u525D\0\x01", 5));
  const auto r = Quornel("check --rule jisx0213-to-0208 tree");
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string finding =
      ":1:1: jisx0213-to-0208: U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 U+5265 CJK UNIFIED IDEOGRAPH-5265\n";
  EXPECT_EQ(r.out, "tree/src/a.txt" + finding + "tree/src/b.txt" + finding);
  EXPECT_NE(r.err.find("2 findings in 2 files; 3 checked, 1 binary skipped, 2 ignored by git"), std::string::npos)
      << r.err;
  // A file or folder named on its own is checked even where git ignores it.
  EXPECT_EQ(Quornel("check --rule jisx0213-to-0208 tree/run.log").status, 1);
  EXPECT_EQ(Quornel("check --rule jisx0213-to-0208 tree/build").out, "tree/build/out.txt" + finding);
}

}  // namespace
}  // namespace quornel::host
