// quornel check as a linter is used: formats, folders in a git work tree,
// standard input, exit statuses.
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_fixture.h"
#include "common/files.h"
#include "platform/convert.h"

namespace quornel::cli {
namespace {

using quornel::testing::WriteFile;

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
  // A comma would end the file property early.
  WriteFile(dir_ / "a,b.txt", "\u3042\U00020B9F\n");
  const auto comma = Quornel("check --rule jisx0213-to-0208 --format github 'a,b.txt'");
  EXPECT_EQ(comma.out.substr(0, comma.out.find(",line=")), "::warning file=a%2Cb.txt") << comma.out;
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
}  // namespace quornel::cli
