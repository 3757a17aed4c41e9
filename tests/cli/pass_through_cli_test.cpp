// `run` passes UTF-8 through where the filter changes nothing: everything it
// prints, on standard output and standard error, and its exit status, are
// those of the long way, for every filter, files and pipes, good input and
// bad.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "cli/cli_fixture.h"
#include "common/files.h"

namespace quornel::testing {
namespace {

class PassThroughCli : public CliTest {
 protected:
  // The run both ways (the screen forced for every filter, and never).
  void ExpectSameBothWays(const std::string& args, const std::string& input = "") {
    const CliResult passed = Quornel(args, input, "QUORNEL_PASS_THROUGH=always");
    const CliResult longWay = Quornel(args, input, "QUORNEL_PASS_THROUGH=never");
    EXPECT_EQ(passed.status, longWay.status) << args;
    // Where they part, not a diff of megabytes.
    const auto parted = std::mismatch(passed.out.begin(), passed.out.end(), longWay.out.begin(), longWay.out.end());
    EXPECT_TRUE(passed.out == longWay.out) << args << ": " << passed.out.size() << " and " << longWay.out.size()
                                           << " bytes, first difference at " << parted.first - passed.out.begin();
    EXPECT_EQ(passed.err, longWay.err) << args;
  }
};

TEST_F(PassThroughCli, EveryFilterPrintsWhatTheLongWayPrints) {
  // Hits at the start and the very end, a composing mark after a read's
  // worth of plain text (reads are 128 KiB), a BOM, CR LF and no final LF.
  std::string text = "\xEF\xBB\xBF\u301C\u304B\u3099 \uFF5E\u2014\u2212\uFF0D\u00A2\u2016\r\n";
  while (text.size() < (300u << 10)) text += "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 plain text\n";
  text += "\u304B\u3099\uFF76\uFF9E\u525D\U00020B9F\u9AD9e\u0301\u3099";
  WriteFile(dir_ / "a.txt", text);
  WriteFile(dir_ / "b.txt", "\u304B");
  WriteFile(dir_ / "c.txt", "\u3099 starts with a mark\n");
  for (int filter = 0; filter <= 8; ++filter) {
    SCOPED_TRACE(filter);
    ExpectSameBothWays("run --no-progress " + std::to_string(filter) + " a.txt");
    ExpectSameBothWays("run --no-progress " + std::to_string(filter) + " b.txt c.txt");  // a mark across files
    ExpectSameBothWays("run --no-progress " + std::to_string(filter), text);              // a pipe
    // Into another encoding, what the filter leaves alone is decoded and
    // encoded without it: the same bytes, and the same count of characters
    // the code page lacks.
    for (const std::string output : {"ansi", "utf-16", "euc-jp"}) {
      ExpectSameBothWays("run --no-progress --output-encoding " + output + " " + std::to_string(filter) + " a.txt");
    }
  }
  ExpectSameBothWays("run --no-progress --input-encoding auto nfc a.txt");
}

TEST_F(PassThroughCli, Utf16IntoItselfPrintsWhatTheLongWayPrints) {
  // Hits, marks, pairs (one across a read's end), a U+FEFF first, then bad
  // input: a lone half of either kind, a high half last, an odd byte, U+0000.
  std::u16string text = u"\uFEFF\u301C\u304B\u3099 \uFF5E\u2014\U00020B9F\U0001F600\u525D\r\n";
  while (text.size() < (200u << 10)) text += u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 plain text\n";
  text.resize((128u << 10) / 2 - 1);  // a pair across the first read's end
  text += u"\U0001F600 e\u0301\u304B\u3099\n\u3099 a mark first\n";
  const std::u16string bad[] = {u"ab\xD800" u"cd\n", u"ab\xDC00\n", u"abc\xD83D", std::u16string(u"ab\0cd", 5)};
  for (const bool bigEndian : {false, true}) {
    const std::string encoding = bigEndian ? "utf-16be" : "utf-16le";
    const std::string both = " --input-encoding " + encoding + " --output-encoding " + encoding + " ";
    WriteFile(dir_ / "a.txt", Utf16Bytes(text, bigEndian));
    for (int filter = 0; filter <= 8; ++filter) {
      SCOPED_TRACE(filter);
      ExpectSameBothWays("run --no-progress" + both + std::to_string(filter) + " a.txt");
    }
    ExpectSameBothWays("run --no-progress" + both + "nfc", Utf16Bytes(text, bigEndian));  // a pipe
    for (const std::u16string& input : bad) {
      WriteFile(dir_ / "bad.txt", Utf16Bytes(input, bigEndian));
      ExpectSameBothWays("run --no-progress" + both + "nfc bad.txt -o out.txt");
      ExpectSameBothWays("run --no-progress" + both + "0 bad.txt -o out.txt");
    }
    WriteFile(dir_ / "odd.txt", Utf16Bytes(u"abc", bigEndian) + "x");
    ExpectSameBothWays("run --no-progress" + both + "nfc odd.txt -o out.txt");
  }
}

TEST_F(PassThroughCli, CodePageIntoItselfPrintsWhatTheLongWayPrints) {
  // Shift_JIS: kana and kanji, half-width kana, look-alikes the filters
  // change (81 60 is U+301C), a pair across the first read's end, and
  // characters the code page writes back as other bytes (ED 40, an NEC
  // selection of an IBM kanji, comes back as FA 5C; 87 90 as 81 E0).
  std::string text = "\x82\xA0\x8A\xBF\x8E\x9A \xB6\xDE\x81\x60\x81\x7C\x81\x5B\xED\x40\x87\x90\r\n";
  while (text.size() < (200u << 10)) text += "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67 plain\n";
  text.resize((128u << 10) - 1);
  text += "\x88\x9F\x81\x60\xFA\x5C\xED\x40\n";  // 88 9F across the read's end
  WriteFile(dir_ / "a.txt", text);
  for (int filter = 0; filter <= 8; ++filter) {
    SCOPED_TRACE(filter);
    ExpectSameBothWays("run --no-progress --input-encoding cp932 --output-encoding cp932 " + std::to_string(filter) +
                       " a.txt");
  }
  ExpectSameBothWays("run --no-progress --input-encoding cp932 --output-encoding cp932 nfc", text);  // a pipe
  // Bytes the code page refuses: a pair it does not map, a lead before
  // U+0000 and last, A0 (a private use character), U+0000.
  const std::string bad[] = {"ab\x85\x40" "cd\n", std::string("ab\x82\0cd", 6), "abc\x82", "ab\xA0\n",
                             std::string("ab\0cd", 5)};
  for (const std::string& input : bad) {
    WriteFile(dir_ / "bad.txt", input);
    ExpectSameBothWays("run --no-progress --input-encoding cp932 --output-encoding cp932 nfc bad.txt -o out.txt");
    ExpectSameBothWays("run --no-progress --input-encoding cp932 --output-encoding cp932 0 bad.txt -o out.txt");
  }
  // A code page of single bytes.
  WriteFile(dir_ / "latin.txt", "caf\xE9 \x80 \x96 na\xEFve\n");
  for (const std::string filter : {"nfc", "nfd", "0"}) {
    ExpectSameBothWays("run --no-progress --input-encoding cp1252 --output-encoding cp1252 " + filter + " latin.txt");
  }
}

TEST_F(PassThroughCli, BadInputIsRefusedWithTheSameMessage) {
  const std::string cases[] = {
      std::string("ab\0cd\n", 6),              // U+0000
      "ab\xFF" "cd\n",                          // ill-formed
      "\u304B\u3099abc\xE3\x81",               // cut off at the end
      "\xED\xA0\x80\n",                         // a surrogate
      std::string(200000, 'a') + "\xC0\xAF",   // overlong, past the first read
  };
  for (const std::string& input : cases) {
    WriteFile(dir_ / "bad.txt", input);
    for (const std::string filter : {"nfc", "nfd", "0", "8"}) {
      // With -o nothing is written either way; standard output may differ
      // in how much came out before the failure, the message may not.
      const CliResult r = Quornel("run --no-progress " + filter + " bad.txt", "", "QUORNEL_PASS_THROUGH=always");
      EXPECT_EQ(r.status, 1);
      ExpectSameBothWays("run --no-progress " + filter + " bad.txt -o out.txt");
    }
  }
}

TEST_F(PassThroughCli, TextMostlyOfHitsIsHandedToThePipelineWhole) {
  // NFC of decomposed text: after the first reads, nearly all of it goes the
  // long way, so the rest of the input is handed to the pipeline; what comes
  // out, and where an ill-formed byte further on is reported, stay the same.
  std::string text;
  while (text.size() < (700u << 10)) text += "\u304B\u3099\u3055\u3099 e\u0301 plain\n";
  WriteFile(dir_ / "nfd.txt", text);
  const std::size_t at = text.find('\n', 600u << 10) + 1;
  WriteFile(dir_ / "nfd-bad.txt", text.substr(0, at) + "\xFF" + text.substr(at));
  for (const std::string filter : {"nfc", "nfd", "0"}) {
    ExpectSameBothWays("run --no-progress " + filter + " nfd.txt");
    ExpectSameBothWays("run --no-progress " + filter, text);  // a pipe
    ExpectSameBothWays("run --no-progress " + filter + " nfd-bad.txt -o out.txt");
  }
  const CliResult bad = Quornel("run --no-progress nfc nfd-bad.txt -o out.txt", "", "QUORNEL_PASS_THROUGH=always");
  EXPECT_NE(bad.err.find("byte offset " + std::to_string(at)), std::string::npos) << bad.err;
}

TEST_F(PassThroughCli, FilesOfManyBlocksPrintWhatTheLongWayPrints) {
  // A file is read and screened on two threads in blocks of 512 KiB. Across
  // each block's edge stands something else: a kanji, a hit, a character
  // beyond the BMP, a base and the mark that composes with it, and a run of
  // marks longer than the room left before a block for what the block before
  // held back.
  constexpr std::size_t kBlock = 1 << 19;
  const std::string line = "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 plain text\n";
  const std::string marks = [] {
    std::string m;
    for (int k = 0; k < 5000; ++k) m += "\u0301";
    return m;
  }();
  const std::string across[] = {"\u8A9E", "\u301C\u304B\u3099", "\U00020B9F", "\u304B\u3099", "e" + marks};
  std::string text;
  for (std::size_t k = 0; k < std::size(across); ++k) {
    const std::size_t edge = (k + 1) * kBlock;
    const std::size_t before = across[k].size() / 2 | 1;
    while (text.size() + line.size() < edge - before) text += line;
    text.append(edge - before - text.size(), 'x');
    text += across[k];
  }
  text += line;
  WriteFile(dir_ / "big.txt", text);
  std::string two;  // two blocks, and an empty one after them
  while (two.size() + line.size() < 2 * kBlock) two += line;
  two.append(2 * kBlock - 1 - two.size(), 'x') += '\n';
  WriteFile(dir_ / "two.txt", two);
  const std::size_t bad = text.find('\n', 3 * kBlock) + 1;
  WriteFile(dir_ / "bad.txt", text.substr(0, bad) + "\xFF" + text.substr(bad));
  for (const std::string filter : {"nfc", "nfd", "0", "5", "8"}) {
    SCOPED_TRACE(filter);
    ExpectSameBothWays("run --no-progress " + filter + " big.txt");
    ExpectSameBothWays("run --no-progress " + filter + " two.txt big.txt");
    ExpectSameBothWays("run --no-progress " + filter + " bad.txt -o out.txt");
    // Into encodings that two threads write a piece each of.
    for (const std::string output : {"ansi", "utf-16le", "iso-2022-jp"}) {
      ExpectSameBothWays("run --no-progress --output-encoding " + output + " " + filter + " big.txt");
    }
  }
  const CliResult r = Quornel("run --no-progress nfc bad.txt -o out.txt", "", "QUORNEL_PASS_THROUGH=always");
  EXPECT_NE(r.err.find("byte offset " + std::to_string(bad)), std::string::npos) << r.err;
  // The blocks are mapped 16 at a time: marks across the edge of two such
  // windows, and a kanji across the next block's.
  std::string windows;
  for (const std::size_t edge : {16 * kBlock, 17 * kBlock}) {
    const std::string& piece = edge == 16 * kBlock ? across[4] : across[0];
    while (windows.size() + line.size() < edge - piece.size() / 2) windows += line;
    windows.append(edge - piece.size() / 2 - windows.size(), 'x');
    windows += piece;
  }
  windows += line;
  WriteFile(dir_ / "windows.txt", windows);
  for (const std::string filter : {"nfc", "0"}) ExpectSameBothWays("run --no-progress " + filter + " windows.txt");
  // Hits enough to hand the rest to the pipeline, which reads on from the
  // file's place after the blocks taken.
  std::string nfd;
  while (nfd.size() < 3 * kBlock) nfd += "\u304B\u3099\u3055\u3099 e\u0301 plain\n";
  WriteFile(dir_ / "nfd.txt", nfd);
  ExpectSameBothWays("run --no-progress nfc nfd.txt");
}

// A file cut short while the run reads it: the run says so and fails, and
// what it wrote before is the file's, with no zeros for the pages that went.
// As read, the output is written from the file's pages, and the write that
// meets a page gone fails; into UTF-16, threads read the pages to encode
// them, and get zeros.
TEST_F(PassThroughCli, AFileCutShortWhileItIsReadFailsAndWhatWasWrittenIsTheFiles) {
  const std::string line = "plain text that no filter changes\n";
  std::string text;
  while (text.size() < (16 << 20)) text += line;
  std::string utf16;  // the same in UTF-16LE (ASCII)
  for (const char c : text) utf16 += std::string{c, '\0'};
  for (const bool asRead : {true, false}) {
    SCOPED_TRACE(asRead ? "as read" : "into UTF-16LE");
    const std::string& expected = asRead ? text : utf16;
    WriteFile(dir_ / "big.txt", text);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      const int err = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      ::close(out[0]);
      ::execl(QUORNEL_EXE, "quornel", "run", "--no-progress", "--output-encoding", asRead ? "utf-8" : "utf-16le",
              "cp932-reverse", "big.txt", nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    // Its first bytes: the run has the file open, and waits on the full pipe.
    std::string got(4096, '\0');
    const ssize_t first = ::read(out[0], got.data(), got.size());
    ASSERT_GT(first, 0);
    got.resize(static_cast<std::size_t>(first));
    std::filesystem::resize_file(dir_ / "big.txt", 0);
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      ASSERT_GT(n, 0);
      got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFile(dir_ / "stderr").find("big.txt: the file changed while it was read"), std::string::npos)
        << ReadFile(dir_ / "stderr");
    EXPECT_LT(got.size(), expected.size());
    EXPECT_TRUE(got == expected.substr(0, got.size()))
        << "the output parts from the file at "
        << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin() << " of " << got.size();
  }
}

}  // namespace
}  // namespace quornel::testing
