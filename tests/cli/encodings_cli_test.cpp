// quornel reading and writing legacy files directly: Japanese mail in
// ISO-2022-JP, EUC-JP output, and what goes wrong on the way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/cli_fixture.h"
#include "common/files.h"

namespace {

using quornel::testing::ReadFile;
using quornel::testing::WriteFile;

namespace fs = std::filesystem;

using Result = quornel::testing::CliResult;
class EncodingsCli : public quornel::testing::CliTest {};

// A mail as Japanese mailers write it; the second line of the body ends in
// the shifted state and the third goes on in it, as Windows reads it.
const std::string kMail =
    "Subject: test\n\n"
    "\x1B$B$3$s$K$A$O!#\x1B(B\n"
    "\x1B$B#9;~!A#1#7;~\n"
    "!]#5\x1B(B\n";

TEST_F(EncodingsCli, ReadsIso2022JpMailAndWritesEucJp) {
  WriteFile(dir_ / "mail.txt", kMail);
  Result r = Quornel("run 0 --input-encoding iso-2022-jp mail.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  // JIS 0x2141 and 0x215D come through the 932 table, as Windows maps them.
  EXPECT_EQ(r.out, "Subject: test\n\nこんにちは。\n９時～１７時\n－５\n");
  EXPECT_EQ(r.err, "");

  r = Quornel("run 0 --output-encoding euc-jp", "日本語\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\xC6\xFC\xCB\xDC\xB8\xEC\n");

  // And back: what the mail says, in the mail's own code page.
  r = Quornel("run 6 --input-encoding iso-2022-jp --output-encoding cp50220 mail.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Quornel("run 6 --input-encoding iso-2022-jp", r.out).out,
            Quornel("run 6 --input-encoding iso-2022-jp mail.txt").out);
}

// Pieces of 7 units put the encoder's shift state across many calls; a line
// of 600000 shifted characters crosses the 1 MiB read in the middle of a pair.
TEST_F(EncodingsCli, ShiftStateSurvivesPiecesAndReads) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "\x1B$B$3$s\x1B(B" + std::to_string(i) + "\x1B$B$K\n$A$O\x1B(B\n";
  WriteFile(dir_ / "lines.txt", lines);
  const std::string both = "run 0 --input-encoding iso-2022-jp --output-encoding iso-2022-jp lines.txt";
  const Result whole = Quornel(both);
  const Result pieces = Quornel(both, "", "QUORNEL_PIECE_UNITS=7");
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(pieces.out, whole.out);
  EXPECT_EQ(Quornel("run 0 --input-encoding iso-2022-jp", whole.out).out,
            Quornel("run 0 --input-encoding iso-2022-jp lines.txt").out);

  std::string pairs, expected;
  for (int i = 0; i < 600000; ++i) {
    pairs += "$\"";
    expected += "あ";
  }
  WriteFile(dir_ / "long.txt", "\x1B$B" + pairs + "\x1B(B\n");
  const Result r = Quornel("run 0 --input-encoding iso-2022-jp long.txt -o out.txt", "",
                           "QUORNEL_PIECE_UNITS=1000");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(dir_ / "out.txt") == expected + "\n") << "the long line came out wrong";
}

TEST_F(EncodingsCli, RefusalsNameTheFileTheOffsetOrTheNearNames) {
  WriteFile(dir_ / "bad.txt", "good\nbad \xA4\x20\n");
  WriteFile(dir_ / "sjis.txt", "ok\n\x82\x20\n");
  WriteFile(dir_ / "out.txt", "precious");
  struct Row {
    std::string args;
    int status;
    std::string message;
  };
  const Row rows[] = {
      {"run 0 --input-encoding euc-jp bad.txt -o out.txt", 1,
       "bad.txt: ill-formed input in code page 51932 at byte offset 9; it reads as shift_jis "
       "(--input-encoding shift_jis, or auto); out.txt was not written"},
      {"run 0 --input-encoding ansi sjis.txt -o out.txt", 1,
       "sjis.txt: ill-formed input in code page 932 at byte offset 3"},
      {"run 0 --input-encoding eucjpp bad.txt -o out.txt", 2,
       "unknown encoding eucjpp (did you mean eucjp or euc-jp?)"},
      {"run 0 --input-encoding cp932x bad.txt -o out.txt", 2,  // not read as code page 932
       "unknown encoding cp932x (did you mean cp932"},
      {"run 0 --output-encoding _autodetect bad.txt -o out.txt", 2,
       "encoding _autodetect (code page 50932) is not one quornel can write"},
  };
  for (const Row& row : rows) {
    const Result r = Quornel(row.args);
    EXPECT_EQ(r.status, row.status) << row.args;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.args << ": " << r.err;
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "precious") << row.args;
  }
}

// The names users bring from the web, IANA and Python choose the code pages
// they mean: GB18030's four-byte sequences are not in 936.
TEST_F(EncodingsCli, TakesWebIanaAndPythonNames) {
  WriteFile(dir_ / "sjis.txt", "\x93\xFA\x96\x7B\x8C\xEA\n");
  Result r = Quornel("run 0 --input-encoding windows-31j --output-encoding EUC_JP sjis.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\xC6\xFC\xCB\xDC\xB8\xEC\n");

  r = Quornel("run 0 --input-encoding gb18030", "\x81\x30\x89\x38\xD6\xD0\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ß中\n");
}

TEST_F(EncodingsCli, WhatTheOutputPageLacksIsWrittenAsWindowsDoesAndNamed) {
  WriteFile(dir_ / "a.txt", "a\u0E01b\n");
  WriteFile(dir_ / "b.txt", "日本\n");
  Result r = Quornel("run 6 --output-encoding iso-2022-jp a.txt b.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a?b\n\x1B$BF|K\\\x1B(B\n");
  EXPECT_EQ(r.err,
            "quornel: a.txt:1:2: \u0E01 U+0E01 THAI CHARACTER KO KAI: code page 50220 lacks it; written as ? U+003F "
            "QUESTION MARK (--errors best-fit)\n");

  r = Quornel("run 6 --output-encoding shift_jis -i a.txt b.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "a?b\n");
  EXPECT_NE(r.err.find("quornel: a.txt:1:2: \u0E01 U+0E01"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("b.txt"), std::string::npos) << "b.txt lacked nothing: " << r.err;
}

// --errors chooses what a character the output page lacks becomes; each one
// is named with its line and column, here on the second line, after a
// character of the astral planes (one column).
TEST_F(EncodingsCli, ErrorsChooseWhatALackedCharacterBecomes) {
  const std::string text = "x\n\U00020B9F9\u6642\u301C17\u6642\n";
  const struct {
    const char* errors;
    std::string out;  // in Shift_JIS
    const char* written;
  } cases[] = {
      {"best-fit", "x\n??9\x8E\x9E?17\x8E\x9E\n",  // as Windows: a ? per unit of the pair
       "written as ? U+003F QUESTION MARK (--errors best-fit)"},
      {"lookalike", "x\n\x8E\xB6" "9\x8E\x9E\x81\x60" "17\x8E\x9E\n", "written as \uFF5E U+FF5E FULLWIDTH TILDE (--errors lookalike)"},
      {"replace", "x\n?9\x8E\x9E?17\x8E\x9E\n", "written as ? U+003F QUESTION MARK (--errors replace)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    const Result r = Quornel(std::string("run nfc --output-encoding shift_jis --errors ") + c.errors, text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find("quornel: (standard input):2:4: \u301C U+301C WAVE DASH: code page 932 lacks it; " +
                         std::string(c.written)),
              std::string::npos)
        << r.err;
  }
  // strict stops at the first, and -o then writes nothing.
  const Result strict = Quornel("run nfc --output-encoding shift_jis --errors strict -o out.txt", text);
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.err.find("line 2, column 1: \U00020B9F U+20B9F CJK UNIFIED IDEOGRAPH-20B9F: code page 932 lacks it "
                            "(--errors strict)"),
            std::string::npos)
      << strict.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.txt"));
  EXPECT_EQ(Quornel("run nfc --errors ignore", "x").status, 2);
}

// Several filters joined by commas run in turn, each on the last one's text.
TEST_F(EncodingsCli, SeveralFiltersRunInTurn) {
  const Result r = Quornel("run nfc,jisx0208,jisx0213-to-0208", "\u304B\u3099\u301C\u525D\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\u304C\uFF5E\u5265\n");
  // The other order: jisx0213-to-0208 before nfd leaves nfd the last word.
  EXPECT_EQ(Quornel("run jisx0213-to-0208,nfd", "\u304C\u525D\n").out, "\u304B\u3099\u5265\n");
  EXPECT_EQ(Quornel("run nfc,bogus", "x").status, 2);
}

// Regression: started by a bare name from PATH, the program's own copy of
// the platform code looked for the MIME database in the working directory.
TEST_F(EncodingsCli, FindsTheCharsetNamesWhenStartedFromPath) {
  const std::string path = "PATH='" + fs::path(QUORNEL_EXE).parent_path().string() + "':\"$PATH\"";
  const Result r = Quornel("run 0 --output-encoding euc-jp", "日本\n", path, "quornel");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\xC6\xFC\xCB\xDC\n");
}

}  // namespace
