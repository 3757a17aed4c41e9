// The encoding guess: which encoding each kind of input is taken for, when
// it says it cannot tell, and that it reads each byte once, in any pieces,
// and none past the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "common/guard_page.h"
#include "engine/codec/encoding_names.h"
#include "engine/guess/encoding_guess.h"
#include "platform/testing.h"

namespace {

using quornel::engine::EncodingGuess;
using quornel::engine::EncodingGuesser;
using quornel::engine::Guessed;
using quornel::engine::GuessedName;
using quornel::engine::GuessEncoding;

// 日本語のテキストです。 in each encoding.
const std::string kUtf8 =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
    "\xE3\x83\x88\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\n";
const std::string kShiftJis =
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xC5\x82\xB7\x81\x42\n";
const std::string kEucJp =
    "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA4\xC7\xA4\xB9\xA1\xA3\n";
const std::string kIso2022Jp = "\x1B$BF|K\\8l$N%F%-%9%H$G$9!#\x1B(B\n";

struct Row {
  std::string bytes;
  Guessed encoding;
  Guessed runnerUp;
  const char* why;
};

const Row kRows[] = {
    {"", Guessed::kAscii, Guessed::kUnknown, "nothing to tell"},
    {"ls -l | sort\n", Guessed::kAscii, Guessed::kUnknown, "every candidate reads it alike"},
    {kUtf8, Guessed::kUtf8, Guessed::kUnknown, ""},
    {"\xEF\xBB\xBF" "abc\n", Guessed::kUtf8WithMark, Guessed::kUnknown, "the mark alone decides"},
    {"\xEF\xBB\xBF" + kUtf8, Guessed::kUtf8WithMark, Guessed::kUnknown, ""},
    {std::string("\xFF\xFE" "a\0\x42\x30", 6), Guessed::kUtf16LE, Guessed::kUnknown, ""},
    {std::string("\xFE\xFF\0a\x30\x42", 6), Guessed::kUtf16BE, Guessed::kUnknown, ""},
    {std::string("\xFF\xFE\x3D\xD8" "a\0", 6), Guessed::kUnknown, Guessed::kUnknown,
     "a high surrogate without its low half"},
    {kShiftJis, Guessed::kShiftJis, Guessed::kUnknown, ""},
    {kEucJp, Guessed::kEucJp, Guessed::kUnknown, "also valid Shift_JIS, as half-width katakana"},
    {kIso2022Jp, Guessed::kIso2022Jp, Guessed::kUnknown, "7-bit, so valid in all the others"},
    {"abc\x1B(Jdef\n", Guessed::kIso2022Jp, Guessed::kUnknown, "an escape sequence decides"},
    {"\x1B[31mred\x1B[0m\n", Guessed::kAscii, Guessed::kUnknown,
     "terminal colours are no ISO-2022-JP escape sequence"},
    {"\x1B$(DK\x1B(B\n", Guessed::kAscii, Guessed::kUnknown,
     "JIS X 0212 by escape: the decoder refuses it"},
    {"\xA4\xA2\x8F\xB0\xA1\n", Guessed::kEucJp, Guessed::kUnknown,
     "あ and JIS X 0212 behind SS3; Shift_JIS reads katakana and a kanji"},
    {"\x8E\xB6\x8E\xC0\x8E\xB6\x8E\xC5\n", Guessed::kEucJp, Guessed::kUnknown,
     "a word of half-width katakana, not four kanji of one Shift_JIS row"},
    {"\xA6\xA1", Guessed::kEucJp, Guessed::kUnknown,
     "Greek Α outweighs ｦ｡, two half-width katakana in Shift_JIS; no tie"},
    {"\xB0\xA1", Guessed::kEucJp, Guessed::kUnknown,
     "亜, row 16 cell 1: 88 9F in Shift_JIS, whose trail 9F opens the lead's second row"},
    {"\x87\x40\x87\x54\n", Guessed::kShiftJis, Guessed::kUnknown, "NEC's ① Ⅰ, which EUC-JP lacks"},
    {"\xFA\x40\xFB\xFC\n", Guessed::kShiftJis, Guessed::kUnknown, "IBM's ⅰ 髙, which EUC-JP lacks"},
    {"\xE0\xA1", Guessed::kShiftJis, Guessed::kEucJp, "a level 2 kanji in either"},
    {"caf\xC3\xA9\n", Guessed::kUtf8, Guessed::kEucJp, "é, or one kanji in EUC-JP"},
    {"\x82\xA0\xFF", Guessed::kUnknown, Guessed::kUnknown, "FF is no part of any of them"},
    {"\x82\xA0\x82", Guessed::kUnknown, Guessed::kUnknown, "ends inside a Shift_JIS character"},
    {"ab\x82\x7F" "cd\n", Guessed::kUnknown, Guessed::kUnknown, "7F is no Shift_JIS trail byte"},
    {std::string("a\0b", 3), Guessed::kUnknown, Guessed::kUnknown, "the host reads no U+0000"},
};

std::string Show(const EncodingGuess& g) { return quornel::engine::DescribeGuess(g); }

// Each row whole, one byte at a time, in pieces of three, and where its
// last byte is the last readable one: the answer must not change, nor may
// the guess read past the end.
TEST(EncodingGuess, EachKindOfInputInAnyPieces) {
  quornel::testing::GuardedPage page;
  for (const Row& row : kRows) {
    const EncodingGuess whole = GuessEncoding(row.bytes);
    EXPECT_EQ(whole.encoding, row.encoding) << row.why << ": " << Show(whole);
    EXPECT_EQ(whole.runnerUp, row.runnerUp) << row.why << ": " << Show(whole);

    for (const std::size_t step : {1, 3}) {
      EncodingGuesser guesser;
      for (std::size_t at = 0; at < row.bytes.size(); at += step) {
        guesser.Feed(std::string_view(row.bytes).substr(at, step));
      }
      EXPECT_EQ(Show(guesser.Result(true)), Show(whole)) << row.why << ", pieces of " << step;
    }
    const char* end = page.AtEnd(row.bytes.data(), row.bytes.size());
    EXPECT_EQ(Show(GuessEncoding({end, row.bytes.size()})), Show(whole)) << row.why;
  }
}

TEST(EncodingGuess, SaysWhatItCouldNotTellAndWhereTextStops) {
  EXPECT_EQ(Show(GuessEncoding("\xE0\xA1")), "shift_jis or euc-jp (ambiguous: 2 bytes)");
  EXPECT_EQ(Show(GuessEncoding("x \xE0\xA1\n")), "shift_jis or euc-jp (ambiguous: 2 bytes)");
  EXPECT_EQ(Show(GuessEncoding(kEucJp)), "euc-jp");
  EXPECT_EQ(Show(GuessEncoding("abc\x82\xA0\xFF")),
            "unknown (shift_jis reads furthest, failing at byte offset 5)");
  EXPECT_EQ(Show(GuessEncoding("ab\x82\x7F" "cd\n")),
            "unknown (shift_jis reads furthest, failing at byte offset 3)");
  EXPECT_EQ(Show(GuessEncoding("\xEF\xBB\xBF" "abc")), "utf-8 (byte order mark)");
}

// Once one candidate is left, a caller may stop reading; text that all
// read alike, or that an escape sequence marks but 8-bit bytes could still
// follow, is not decided.
TEST(EncodingGuess, DecidedOnceOneCandidateIsLeft) {
  struct Case {
    std::string bytes;
    bool decided;
  };
  const Case cases[] = {{"plain", false}, {"\x82\xA0", true},   {"\xA4\xA2", false},
                        {kUtf8, true},    {kIso2022Jp, false}, {"\xFF\xFE", true}};
  for (const Case& c : cases) {
    EncodingGuesser guesser;
    guesser.Feed(c.bytes);
    EXPECT_EQ(guesser.Decided(), c.decided) << Show(guesser.Result(false));
  }
  // Decided, then cut short inside its character: the guess on what was
  // read still names it.
  EncodingGuesser guesser;
  guesser.Feed("\x82\xA0\x82");
  EXPECT_EQ(guesser.Result(false).encoding, Guessed::kShiftJis);
}

// What the guess prints is a name run takes, and run reads it as it reads
// that name.
TEST(EncodingGuess, EachNameReadsAsTheNameDoes) {
  ::setenv("QUORNEL_MIME_DATABASE", QUORNEL_SOURCE_DIR "/resources/mime_database.reg", 1);
  quornel::platform::testing::ReloadRegistry();
  for (const Guessed g :
       {Guessed::kUtf8, Guessed::kShiftJis, Guessed::kEucJp, Guessed::kIso2022Jp}) {
    std::string error;
    const auto named = quornel::engine::ResolveEncodingName(
        GuessedName(g), quornel::engine::Direction::kInput, error);
    ASSERT_TRUE(named.has_value()) << error;
    EXPECT_EQ(named->encoding, quornel::engine::ReadingOf(g).encoding) << GuessedName(g);
    EXPECT_EQ(named->codePage, quornel::engine::ReadingOf(g).codePage) << GuessedName(g);
  }
}

}  // namespace
