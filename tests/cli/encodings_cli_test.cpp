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

TEST_F(EncodingsCli, WhatTheOutputPageLacksIsWrittenAsWindowsDoesAndCounted) {
  WriteFile(dir_ / "a.txt", "a\u0E01b\n");
  WriteFile(dir_ / "b.txt", "日本\n");
  Result r = Quornel("run 6 --output-encoding iso-2022-jp a.txt b.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a?b\n\x1B$BF|K\\\x1B(B\n");
  EXPECT_NE(r.err.find("quornel: 1 character(s) that code page 50220 lacks"), std::string::npos)
      << r.err;

  r = Quornel("run 6 --output-encoding shift_jis -i a.txt b.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "a?b\n");
  EXPECT_NE(r.err.find("quornel: a.txt: 1 character(s) that code page 932 lacks"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("b.txt"), std::string::npos) << "b.txt lacked nothing: " << r.err;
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
