// quornel check as a linter is used: formats, folders in a git work tree,
// standard input, exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/cli_fixture.h"
#include "common/files.h"
#include "platform/convert.h"

namespace quornel::cli {
namespace {

using quornel::testing::ReadFile;
using quornel::testing::WriteFile;

// Each test works in the fixture's dir_ and runs the program through Quornel. Its second argument,
// where given, is read as standard input, and the result carries the exit status and both output
// streams.
class CheckCli : public quornel::testing::CliTest {};

TEST_F(CheckCli, ReportsFindingsAsALinterDoesAndExitsByWhatItFound) {
  WriteFile(dir_ / "dirty.txt", "plain line\nx\u301Cy \u525D\n");
  WriteFile(dir_ / "clean.txt", "nothing here\n");
  const auto r = Quornel("check --rule jisx0208 --rule jisx0213-to-0208 dirty.txt clean.txt");
  // Status 1 means findings were reported, and clean.txt having none does not lower it.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "dirty.txt:2:2: jisx0208: \u301C U+301C WAVE DASH \u2192 \uFF5E U+FF5E FULLWIDTH TILDE\n"
            "dirty.txt:2:5: jisx0213-to-0208: \u525D U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 \u5265 U+5265 CJK UNIFIED "
            "IDEOGRAPH-5265\n");
  // Per-file counts and the summary go to standard error, so standard output holds only findings.
  // "2 checked" counts clean.txt too.
  EXPECT_EQ(r.err, "dirty.txt: 2 findings\n2 findings in 1 file; 2 checked\n");

  EXPECT_EQ(Quornel("check clean.txt").status, 0);
  // A missing path gives status 2 even though clean.txt has no findings, so an error outranks the
  // no-finding status 0.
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
  // The offset counts bytes from zero: c, a and f are 0 to 2, so the bad byte is at 3. The finding
  // below reports the same character as column 4, counted from one in code points.
  EXPECT_NE(r.err.find("byte offset 3"), std::string::npos) << r.err;
  const auto latin1 = Quornel("check --input-encoding windows-1252 --rule ansi latin1.txt");
  EXPECT_EQ(latin1.status, 1) << latin1.err;
  EXPECT_EQ(latin1.out, "latin1.txt:1:4: ansi: \u00E9 U+00E9 LATIN SMALL LETTER E WITH ACUTE \u2192 \u0065 U+0065 LATIN SMALL LETTER E\n");
}

TEST_F(CheckCli, EachFileIsReadInTheEncodingGuessedForIt) {
  const std::u16string text = u"\u3053\u308C\u306F\uFF83\uFF7D\uFF84\u306E\u6587\u7AE0\u3067\u3059\u3002\n";
  // The same text is written in two multi-byte code pages with no --input-encoding, so each file's
  // encoding must be guessed from its bytes. Only then do the half-width letters land at columns
  // 4, 5 and 6, after three hiragana.
  for (const unsigned codePage : {932u, 51932u}) {
    SCOPED_TRACE(codePage);
    std::string bytes;
    ASSERT_TRUE(platform::AppendWideAsMultiByte(codePage, text, bytes));
    WriteFile(dir_ / "old.txt", bytes);
    const auto r = Quornel("check --rule hankaku-kana old.txt");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "old.txt:1:4: hankaku-kana: \uFF83 U+FF83 HALFWIDTH KATAKANA LETTER TE \u2192 \u30C6 U+30C6 KATAKANA LETTER TE\n"
              "old.txt:1:5: hankaku-kana: \uFF7D U+FF7D HALFWIDTH KATAKANA LETTER SU \u2192 \u30B9 U+30B9 KATAKANA LETTER SU\n"
              "old.txt:1:6: hankaku-kana: \uFF84 U+FF84 HALFWIDTH KATAKANA LETTER TO \u2192 \u30C8 U+30C8 KATAKANA LETTER TO\n");
  }
}

TEST_F(CheckCli, StandardInputGoesByTheNameGiven) {
  // "-" names standard input, and --stdin-filename replaces the "-" that would otherwise label its
  // findings. The letter and its combining mark are two code points that make one finding at
  // column 1.
  const auto r = Quornel("check --rule nfc --stdin-filename notes/a.md -", "\u304B\u3099\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "notes/a.md:1:1: nfc: \u304B\u3099 (\u304B U+304B HIRAGANA LETTER KA + \u25CC\u3099 U+3099 COMBINING "
            "KATAKANA-HIRAGANA VOICED SOUND MARK) \u2192 \u304C U+304C HIRAGANA LETTER GA\n");
}

// With no path: standard input when it is a pipe or a file, as ripgrep
// does; the current folder when it is /dev/null (or a terminal), as under
// a CI runner.
TEST_F(CheckCli, NoPathReadsStandardInputUnlessItIsNothing) {
  WriteFile(dir_ / "a.txt", "\u301C\n");
  // With no config and no --rule, the default rule applies and reports under the name shift_jis;
  // findings read from input are labelled "-".
  const auto piped = Quornel("check --no-config", "x\u301C\n");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "-:1:2: shift_jis: \u301C U+301C WAVE DASH \u2192 \uFF5E U+FF5E FULLWIDTH TILDE\n");
  // Without input text, the run walks the current folder instead and finds a.txt.
  const auto walked = Quornel("check --no-config");
  EXPECT_EQ(walked.status, 1);
  EXPECT_EQ(walked.out, "a.txt:1:1: shift_jis: \u301C U+301C WAVE DASH \u2192 \uFF5E U+FF5E FULLWIDTH TILDE\n");
  // A pipe itself.
  const std::string command = "cd '" + dir_.string() + "' && printf 'x\\343\\200\\234\\n' | '" QUORNEL_EXE
                              "' check --no-config > piped 2> /dev/null";
  // std::system returns a wait status, so WEXITSTATUS extracts the exit code to compare with 1.
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  EXPECT_EQ(ReadFile(dir_ / "piped").rfind("-:1:2: shift_jis:", 0), 0u) << ReadFile(dir_ / "piped");
}

TEST_F(CheckCli, MachineReadableFormats) {
  // The second character lies beyond U+FFFF yet spans columns 2 to 3 below, a single column,
  // because columns count code points rather than UTF-16 units or bytes.
  WriteFile(dir_ / "a b.txt", "\u3042\U00020B9F\n");
  const auto json = Quornel("check --rule jisx0213-to-0208 --format json 'a b.txt'");
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out,
            "{\"file\":\"a b.txt\",\"line\":1,\"column\":2,\"end_column\":3,\"rule\":\"jisx0213-to-0208\","
            "\"code_points\":[\"U+20B9F\"],\"text\":\"\U00020B9F\",\"name\":\"CJK UNIFIED IDEOGRAPH-20B9F\","
            "\"replacement\":\"\u53F1\",\"replacement_code_points\":[\"U+53F1\"],\"message\":\"\U00020B9F U+20B9F CJK "
            "UNIFIED IDEOGRAPH-20B9F \u2192 \u53F1 U+53F1 CJK UNIFIED IDEOGRAPH-53F1\"}\n");
  const auto github = Quornel("check --rule jisx0213-to-0208 --format github 'a b.txt'");
  EXPECT_EQ(github.out,
            "::warning file=a b.txt,line=1,col=2,endColumn=3,title=quornel jisx0213-to-0208::\U00020B9F U+20B9F CJK "
            "UNIFIED IDEOGRAPH-20B9F \u2192 \u53F1 U+53F1 CJK UNIFIED IDEOGRAPH-53F1\n");
  // A comma would end the file property early.
  WriteFile(dir_ / "a,b.txt", "\u3042\U00020B9F\n");
  const auto comma = Quornel("check --rule jisx0213-to-0208 --format github 'a,b.txt'");
  // Only the part before ",line=" is compared, and it must show the comma escaped as %2C.
  EXPECT_EQ(comma.out.substr(0, comma.out.find(",line=")), "::warning file=a%2Cb.txt") << comma.out;
  // SARIF is checked by fragments rather than as a whole. The uri percent-escapes the space, and
  // columnKind names the code-point counting that the region uses.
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
  // git init makes tree a work tree so its .gitignore takes effect; without it, build/ and run.log
  // would be checked.
  ASSERT_EQ(std::system(("git init -q '" + tree.string() + "'").c_str()), 0);
  WriteFile(tree / ".gitignore", "build/\n*.log\n");
  WriteFile(tree / "src" / "b.txt", "\u525D\n");
  WriteFile(tree / "src" / "a.txt", "\u525D\n");
  WriteFile(tree / "build" / "out.txt", "\u525D\n");
  WriteFile(tree / "run.log", "\u525D\n");
  // Five bytes: three of UTF-8 for U+525D, then a NUL and 0x01. The explicit length keeps the NUL
  // that a C string would stop at, and the file is then counted as binary.
  WriteFile(tree / "image.bin", std::string("\u525D\0\x01", 5));
  const auto r = Quornel("check --rule jisx0213-to-0208 tree");
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string finding =
      ":1:1: jisx0213-to-0208: \u525D U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 \u5265 U+5265 CJK UNIFIED IDEOGRAPH-5265\n";
  // Findings come in path order, a.txt before b.txt, not in the order the files were written.
  EXPECT_EQ(r.out, "tree/src/a.txt" + finding + "tree/src/b.txt" + finding);
  // The three checked are the two src files and .gitignore, and the two ignored are under build/
  // and run.log; nothing in .git is counted in any of these.
  EXPECT_NE(r.err.find("2 findings in 2 files; 3 checked, 1 binary skipped, 2 ignored by git"), std::string::npos)
      << r.err;
  // A file or folder named on its own is checked even where git ignores it.
  EXPECT_EQ(Quornel("check --rule jisx0213-to-0208 tree/run.log").status, 1);
  // Naming the ignored build folder walks it and reports out.txt.
  EXPECT_EQ(Quornel("check --rule jisx0213-to-0208 tree/build").out, "tree/build/out.txt" + finding);
}

}  // namespace
}  // namespace quornel::cli

namespace quornel::cli {
namespace {

using quornel::testing::ReadFile;
using quornel::testing::WriteFile;

class CheckFixCli : public quornel::testing::CliTest {};

// Three rules flag the one character. Text output gives one line led by jisx0213-to-0208, with the
// other two in [also: ...], even though cp932 is given first.
TEST_F(CheckFixCli, OneLinePerPlaceInTextEveryFindingInJson) {
  WriteFile(dir_ / "a.txt", "\u525D\n");
  const auto text = Quornel("check --rule cp932 --rule jisx0213-to-0208 --rule ansi a.txt");
  EXPECT_EQ(text.out,
            "a.txt:1:1: jisx0213-to-0208: \u525D U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 \u5265 U+5265 CJK UNIFIED "
            "IDEOGRAPH-5265 [also: cp932, ansi]\n");
  const auto json = Quornel("check --rule cp932 --rule jisx0213-to-0208 --rule ansi --format json a.txt");
  // JSON gives every finding its own line, so three rules make three lines.
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 3) << json.out;
}

TEST_F(CheckFixCli, TheDefaultProposesWhatTheLookalikeFiltersWrite) {
  // Columns run U+301C 1, U+2212 2, U+525D 3, the half-width ka and its voiced mark 4 and 5, and
  // U+2122 6. The default reports nothing for 4 and 5, and for 6 it says no look-alike exists
  // instead of proposing one.
  WriteFile(dir_ / "a.txt", "\u301C\u2212\u525D\uFF76\uFF9E\u2122\n");
  const auto r = Quornel("check a.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "a.txt:1:1: shift_jis: \u301C U+301C WAVE DASH \u2192 \uFF5E U+FF5E FULLWIDTH TILDE\n"
            "a.txt:1:2: shift_jis: \u2212 U+2212 MINUS SIGN \u2192 \uFF0D U+FF0D FULLWIDTH HYPHEN-MINUS\n"
            "a.txt:1:3: shift_jis: \u525D U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 \u5265 U+5265 CJK UNIFIED IDEOGRAPH-5265\n"
            "a.txt:1:6: shift_jis: \u2122 U+2122 TRADE MARK SIGN (code page 932 has no look-alike)\n");
}

// A name with an escape sequence would colour the terminal of whoever
// checks the tree; one with a line feed would split a finding in two.
TEST_F(CheckFixCli, FileNamesAreShownSafely) {
  // ESC followed by "[31m" would act as a terminal colour sequence if printed raw.
  WriteFile(dir_ / "evil\x1B[31mred.txt", "\u525D\n");
  WriteFile(dir_ / "two\nlines.txt", "\u525D\n");
  const auto r = Quornel("check --rule jisx0213-to-0208 .");
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
  // Text output writes control bytes in names as \x and two hex digits, so ESC shows as \x1B and
  // the line feed as \x0A.
  EXPECT_NE(r.out.find("evil\\x1B[31mred.txt:1:1: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("two\\x0Alines.txt:1:1: "), std::string::npos) << r.out;
  // Two findings make exactly two line feeds, so the line feed in the name does not split a
  // finding.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
  // JSON carries the name as it is.
  const auto json = Quornel("check --rule jisx0213-to-0208 --format json 'two\nlines.txt'");
  // In JSON the name keeps its line feed, written as the JSON escape \n.
  EXPECT_NE(json.out.find("\"file\":\"two\\nlines.txt\""), std::string::npos) << json.out;
}

TEST_F(CheckFixCli, TheConfigurationChoosesRulesCodePageAndExclusions) {
  std::filesystem::create_directories(dir_ / "docs");
  std::filesystem::create_directories(dir_ / "vendor");
  WriteFile(dir_ / ".quornel.toml",
            "rules = [\"nfc\"]\nexclude = [\"vendor/**\"]\n[paths.\"docs/**\"]\nrules = [\"hankaku-kana\"]\n");
  WriteFile(dir_ / "a.txt", "\u304B\u3099\uFF76\n");
  WriteFile(dir_ / "docs" / "b.txt", "\u304B\u3099\uFF76\n");
  WriteFile(dir_ / "vendor" / "c.txt", "\u304B\u3099\uFF76\n");
  const auto r = Quornel("check .");
  EXPECT_EQ(r.status, 1) << r.err;
  // docs/b.txt gets only the hankaku-kana finding, at column 3 after the two-code-point sequence.
  // So the path table replaces the root rules rather than adding to them, and vendor/c.txt reports
  // nothing.
  EXPECT_EQ(r.out,
            "a.txt:1:1: nfc: \u304B\u3099 (\u304B U+304B HIRAGANA LETTER KA + \u25CC\u3099 U+3099 COMBINING "
            "KATAKANA-HIRAGANA VOICED SOUND MARK) \u2192 \u304C U+304C HIRAGANA LETTER GA\n"
            "docs/b.txt:1:3: hankaku-kana: \uFF76 U+FF76 HALFWIDTH KATAKANA LETTER KA \u2192 \u30AB U+30AB KATAKANA LETTER KA\n");
  EXPECT_NE(r.err.find("1 excluded by configuration"), std::string::npos) << r.err;
  // --rule, a file named on its own, --no-config.
  EXPECT_NE(Quornel("check --rule hankaku-kana a.txt").out.find("hankaku-kana"), std::string::npos);
  // A file named on the command line is checked even though exclude matches it.
  EXPECT_EQ(Quornel("check vendor/c.txt").status, 1);
  EXPECT_NE(Quornel("check --no-config a.txt").out.find("shift_jis"), std::string::npos);
  // A configuration that does not parse is an error naming file, line and key.
  WriteFile(dir_ / "docs" / ".quornel.toml", "rules = [\"nfc\"]\ncolour = true\n");
  const auto bad = Quornel("check docs/b.txt");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("docs/.quornel.toml:2: unknown key 'colour'"), std::string::npos) << bad.err;
  WriteFile(dir_ / "other.toml", "codepage = 1252\nrules = [\"ansi\"]\n");
  WriteFile(dir_ / "e.txt", "\u00E9\u0101\n");
  // Under code page 1252 the é gives no finding and only U+0101 at column 2 is reported, so the
  // code page from --config decides what the ansi rule accepts.
  EXPECT_EQ(Quornel("check --config other.toml e.txt").out,
            "e.txt:1:2: ansi: \u0101 U+0101 LATIN SMALL LETTER A WITH MACRON \u2192 \u0061 U+0061 LATIN SMALL LETTER A\n");
}

// --fix writes each proposal over its place's bytes and no other byte:
// each file here is compared, byte for byte, with the input with only
// those bytes replaced, in the encoding the file was in.
TEST_F(CheckFixCli, FixChangesOnlyTheBytesOfTheFindings) {
  const std::filesystem::path tree = dir_ / "tree";
  std::filesystem::create_directories(tree);
  ASSERT_EQ(std::system(("git init -q '" + tree.string() + "'").c_str()), 0);
  WriteFile(tree / ".quornel.toml", "rules = [\"shift_jis\", \"hankaku-kana\", \"nfc\"]\n");
  // UTF-8 with a byte order mark and CRLF line ends, no line feed at the end.
  const std::string bom = "\xEF\xBB\xBF" "a\u301Cb\r\n\u525D\r\nclean\r\n\u2122 end";
  WriteFile(tree / "bom.txt", bom);
  // Shift_JIS: ｶﾞ is two bytes and ガ two; EUC-JP: ｶﾞ four and ガ two.
  std::string sjis, eucjp;
  ASSERT_TRUE(platform::AppendWideAsMultiByte(932, u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002\uFF76\uFF9E\u3067\u3059\u3002\n", sjis));
  ASSERT_TRUE(platform::AppendWideAsMultiByte(51932, u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002\uFF76\uFF9E\u3067\u3059\u3002\n", eucjp));
  WriteFile(tree / "sjis.txt", sjis);
  WriteFile(tree / "eucjp.txt", eucjp);
  // UTF-16LE with its mark.
  const std::string utf16("\xFF\xFE" "a\0\x1C\x30" "b\0\n\0", 10);
  WriteFile(tree / "utf16.txt", utf16);

  const auto diff = Quornel("check --diff tree");
  EXPECT_EQ(diff.status, 1) << diff.err;
  // The diff is written in UTF-8, so for a UTF-16 file a warning on standard error says git apply
  // cannot use it.
  EXPECT_NE(diff.err.find("tree/utf16.txt: the diff shows this UTF-16 file in UTF-8, which git apply cannot apply"),
            std::string::npos)
      << diff.err;
  EXPECT_EQ(diff.err.find("bom.txt: the diff shows"), std::string::npos) << "only UTF-16 is shown otherwise";
  EXPECT_EQ(ReadFile(tree / "bom.txt"), bom) << "--diff writes nothing";
  EXPECT_NE(diff.out.find("--- a/tree/bom.txt\n+++ b/tree/bom.txt\n@@ -1,4 +1,4 @@\n"
                          "-\xEF\xBB\xBF" "a\u301Cb\r\n-\u525D\r\n+\xEF\xBB\xBF" "a\uFF5Eb\r\n+\u5265\r\n clean\r\n"
                          " \u2122 end\n\\ No newline at end of file\n"),
            std::string::npos)
      << diff.out;

  const auto fix = Quornel("check --fix tree");
  // Status 1 because U+2122 has no proposal and stays as a finding after the other places are
  // written.
  EXPECT_EQ(fix.status, 1) << "™ has no proposal and stays: " << fix.err;
  // Only the finding left after writing is printed; the two written places appear only in the
  // summary on standard error.
  EXPECT_EQ(fix.out, "tree/bom.txt:4:1: shift_jis: \u2122 U+2122 TRADE MARK SIGN (code page 932 has no look-alike)\n");
  EXPECT_EQ(ReadFile(tree / "bom.txt"), "\xEF\xBB\xBF" "a\uFF5Eb\r\n\u5265\r\nclean\r\n\u2122 end");
  // Each expected file is the input with only the flagged bytes swapped. In Shift_JIS, two bytes
  // give way to two.
  const std::size_t kana = sjis.find("\xB6\xDE");
  ASSERT_NE(kana, std::string::npos);
  EXPECT_EQ(ReadFile(tree / "sjis.txt"), sjis.substr(0, kana) + "\x83\x4B" + sjis.substr(kana + 2));
  // In EUC-JP, four bytes give way to two, so the file shrinks by two bytes while everything
  // around them is kept.
  const std::size_t euc = eucjp.find("\x8E\xB6\x8E\xDE");
  ASSERT_NE(euc, std::string::npos);
  EXPECT_EQ(ReadFile(tree / "eucjp.txt"), eucjp.substr(0, euc) + "\xA5\xAC" + eucjp.substr(euc + 4));
  // The UTF-16 file keeps its length, and only the two bytes of the flagged code unit change.
  EXPECT_EQ(ReadFile(tree / "utf16.txt"), std::string("\xFF\xFE" "a\0\x5E\xFF" "b\0\n\0", 10));
  EXPECT_NE(fix.err.find("tree/bom.txt: fixed 2 places; 1 without a proposal"), std::string::npos) << fix.err;

  // Nothing left to fix: the exit status says no finding remains.
  WriteFile(tree / "bom.txt", "\u301C\n");
  // Once --fix leaves no finding, the status is 0 even though a file was written.
  EXPECT_EQ(Quornel("check --fix tree/bom.txt").status, 0);
  EXPECT_EQ(ReadFile(tree / "bom.txt"), "\uFF5E\n");
}

// Where two rules flag one place, the fix writes the one whose fix ranks
// first, and what the other rule still finds there is reported and counted.
TEST_F(CheckFixCli, AFixLeavesWhatAnotherRuleStillFinds) {
  // U+301C is followed by two combining marks; jisx0208 flags the first, and nfc flags a sequence
  // starting at the same place.
  WriteFile(dir_ / "marks.txt", "\u301C\u0301\u0323\n");
  const auto fix = Quornel("check --no-config --rule jisx0208 --rule nfc --fix marks.txt");
  EXPECT_EQ(fix.status, 1) << fix.err;
  // Only U+301C is replaced, and the two marks stay as they were, in their order.
  EXPECT_EQ(ReadFile(dir_ / "marks.txt"), "\uFF5E\u0301\u0323\n");
  // nfc still finds the remaining sequence, and its finding is the only line printed.
  EXPECT_NE(fix.out.find("marks.txt:1:1: nfc:"), std::string::npos) << fix.out;
  EXPECT_EQ(std::count(fix.out.begin(), fix.out.end(), '\n'), 1) << fix.out;
}

// --fix --diff: fixed, and what was fixed shown.
TEST_F(CheckFixCli, FixWithDiffWritesAndShowsWhatItChanged) {
  WriteFile(dir_ / "a.txt", "x\u301Cy\n");
  const auto both = Quornel("check --no-config --fix --diff a.txt");
  // Status 0 because the one finding was written and none remains.
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "x\uFF5Ey\n");
  EXPECT_NE(both.out.find("-x\u301Cy\n+x\uFF5Ey\n"), std::string::npos) << both.out;
  EXPECT_NE(both.err.find("a.txt: fixed 1 place"), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("0 findings left"), std::string::npos) << both.err;
}

// Changes whose three lines of context meet make one hunk.
TEST_F(CheckFixCli, DiffJoinsChangesWhoseContextsMeet) {
  std::string text;
  for (int line = 1; line <= 14; ++line) text += line == 1 || line == 7 ? "\u301C\n" : "line\n";
  WriteFile(dir_ / "long.txt", text);
  const auto diff = Quornel("check --no-config --diff long.txt");
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_NE(diff.out.find("@@ -1,10 +1,10 @@\n"), std::string::npos) << diff.out;
  // Searching past the first header for another "@@ -" confirms there is no second hunk.
  EXPECT_EQ(diff.out.find("\n@@ -", diff.out.find("@@ -1,10") + 1), std::string::npos) << "one hunk: " << diff.out;
}

TEST_F(CheckFixCli, FixTreatsLinksAsRunInPlaceDoes) {
  WriteFile(dir_ / "target.txt", "\u301C\n");
  std::filesystem::create_symlink("target.txt", dir_ / "link.txt");
  // Writing through the symbolic link changes target.txt and leaves link.txt a link.
  EXPECT_EQ(Quornel("check --fix link.txt").status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(ReadFile(dir_ / "target.txt"), "\uFF5E\n");

  WriteFile(dir_ / "one.txt", "\u301C\n");
  std::filesystem::create_hard_link(dir_ / "one.txt", dir_ / "two.txt");
  // With a second hard link the file is not rewritten, so its finding stays, is reported, and
  // gives status 1.
  const auto r = Quornel("check --fix one.txt");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("other hard link"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "one.txt"), "\u301C\n");
  EXPECT_EQ(r.out, "one.txt:1:1: shift_jis: \u301C U+301C WAVE DASH \u2192 \uFF5E U+FF5E FULLWIDTH TILDE\n");
}

TEST_F(CheckFixCli, AProposalTheFileCannotCarryIsLeft) {
  WriteFile(dir_ / "latin.txt", "caf\xE9\n");
  // Decomposing é adds a combining mark that, by the message, code page 1252 cannot carry. The
  // place is left unchanged and counted.
  const auto r = Quornel("check --fix --rule nfd --input-encoding windows-1252 latin.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(dir_ / "latin.txt"), "caf\xE9\n");
  EXPECT_NE(r.err.find("1 whose proposal code page 1252 cannot carry"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quornel::cli
