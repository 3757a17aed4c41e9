// quornel guess, and run --input-encoding auto, as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "cli/cli_fixture.h"
#include "common/files.h"

namespace {

using quornel::testing::ReadFile;
using quornel::testing::Utf16Bytes;
using quornel::testing::WriteFile;

using Result = quornel::testing::CliResult;
class GuessCli : public quornel::testing::CliTest {
 protected:
  // quornel reading a pipe, which cannot be read twice.
  Result ThroughPipe(const std::string& file, const std::string& args) {
    const std::string command = "cd '" + dir_.string() + "' && cat " + file + " | '" QUORNEL_EXE
                                "' " + args + " >stdout 2>stderr";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir_ / "stdout"),
            ReadFile(dir_ / "stderr")};
  }
};

// 日本語のテキストです。
const std::string kText = "日本語のテキストです。\n";
const std::string kShiftJis =
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xC5\x82\xB7\x81\x42\n";
const std::string kEucJp =
    "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA4\xC7\xA4\xB9\xA1\xA3\n";

TEST_F(GuessCli, NamesEachFileAndFailsOnThoseItCannotRead) {
  WriteFile(dir_ / "sjis.txt", kShiftJis);
  WriteFile(dir_ / "euc.txt", kEucJp);
  WriteFile(dir_ / "short.txt", "\xE0\xA1\n");
  WriteFile(dir_ / "plain.txt", "plain\n");
  WriteFile(dir_ / "wide.txt", "\xFE\xFF" + Utf16Bytes(u"日本\n", true));
  Result r = Quornel("guess sjis.txt euc.txt missing.txt short.txt plain.txt wide.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "sjis.txt: shift_jis\n"
            "euc.txt: euc-jp\n"
            "short.txt: shift_jis or euc-jp (ambiguous: 2 bytes)\n"
            "plain.txt: ascii\n"
            "wide.txt: utf-16be (byte order mark)\n");
  EXPECT_EQ(r.err, "quornel: missing.txt: No such file or directory\n");

  r = Quornel("guess", kEucJp);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "(standard input): euc-jp\n");
  EXPECT_EQ(ThroughPipe("sjis.txt", "guess -").out, "(standard input): shift_jis\n");
}

TEST_F(GuessCli, RunAutoReadsEachFileInItsOwnEncoding) {
  WriteFile(dir_ / "sjis.txt", kShiftJis);
  WriteFile(dir_ / "euc.txt", kEucJp);
  Result r = Quornel("run 6 --input-encoding auto sjis.txt euc.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kText + kText);
  EXPECT_EQ(r.err, "");

  // Standard input from a file is guessed on as a whole too.
  r = Quornel("run 6 --input-encoding auto", kEucJp);
  EXPECT_EQ(r.out, kText);

  // Too close to call: read as the likelier, and said.
  WriteFile(dir_ / "short.txt", "\xE0\xA1\n");
  r = Quornel("run 6 --input-encoding auto short.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "quornel: short.txt: shift_jis or euc-jp (ambiguous: 2 bytes); read as shift_jis\n");
  EXPECT_EQ(r.out, "爍\n");
}

// A pipe is guessed on its first 64 KiB and read on with that choice: text
// that starts Japanese is read to its end; text whose first 64 KiB are
// ASCII is read as UTF-8, and a Shift_JIS byte after them is refused with
// its offset, as for any undecodable input. The same bytes in a file are
// guessed on as a whole.
TEST_F(GuessCli, PipeIsGuessedOnItsFirstBlock) {
  const std::string ascii(100000, 'a');
  WriteFile(dir_ / "early.txt", kShiftJis + ascii + "\n" + kShiftJis);
  Result r = ThroughPipe("early.txt", "run 6 --input-encoding auto");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == kText + ascii + "\n" + kText);

  WriteFile(dir_ / "late.txt", ascii + "\n" + kShiftJis);
  r = ThroughPipe("late.txt", "run 6 --input-encoding auto");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("(standard input): ill-formed UTF-8 at byte offset 100001"),
            std::string::npos)
      << r.err;
  r = Quornel("run 6 --input-encoding auto late.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == ascii + "\n" + kText);
}

}  // namespace
