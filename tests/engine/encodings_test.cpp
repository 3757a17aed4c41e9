// The code pages the host reads and writes through the platform's stream
// converters, and the names that choose them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "common/simd_levels.h"
#include "engine/codec/encoding_aliases.h"
#include "engine/codec/encoding_names.h"
#include "engine/codec/text_codec.h"
#include "platform/testing.h"

namespace {

using quornel::engine::ClosestNames;
using quornel::engine::Decoder;
using quornel::engine::Direction;
using quornel::engine::EditDistance;
using quornel::engine::Encoder;
using quornel::engine::Encoding;
using quornel::engine::ResolveEncodingName;

// Result of one decode run: ok turns false at the first Feed or Finish that fails, text keeps what
// was decoded up to then, and error keeps the failing call's message.
struct Decoded {
  bool ok;
  std::u16string text;
  std::string error;
};

// Feeds `bytes` in pieces of `step` bytes, so characters, escape sequences
// and shifted runs straddle the pieces.
Decoded Decode(std::uint32_t codePage, const std::string& bytes, std::size_t step) {
  // A fresh decoder for each call, so no shift state from an earlier row or step carries into this
  // one.
  Decoder decoder(Encoding::CodePage, codePage);
  Decoded d{true, {}, {}};
  // Feeding stops at the first failure. substr clamps the last piece, so 5 bytes with step 2 go in
  // as pieces of 2, 2 and 1 bytes.
  for (std::size_t i = 0; i < bytes.size() && d.ok; i += step) {
    d.ok = decoder.Feed(std::string_view(bytes).substr(i, step), d.text, d.error);
  }
  // Finish runs only after every piece has decoded. It is the call that reports input ending
  // inside a character, as the 51932 row "a\xA4" below expects.
  if (d.ok) d.ok = decoder.Finish(d.text, d.error);
  return d;
}

// Step 1 splits every multibyte character and escape sequence. 1000 is longer than any text fed
// here, the longest being 78 bytes with the 40-byte prefix, so it feeds each text whole. The other
// steps cut at uneven places.
constexpr std::size_t kSteps[] = {1, 2, 3, 7, 20, 1000};

// Concatenates s times times; zero or a negative count gives an empty string.
std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += s;
  return out;
}

TEST(CodePageDecoder, DecodesTheSameInAnyPiecesWithTheShiftStateCarriedOver) {
  struct Row {
    std::uint32_t codePage;
    std::string bytes;
    std::u16string expected;
    const char* why;
  };
  const Row rows[] = {
      {932, "\x93\xFA\x96\x7B\n", u"日本\n", "lead bytes straddle pieces"},
      {51932, "\xC6\xFC\xCB\xDC\xB8\xEC", u"日本語", "EUC-JP"},
      {50220, "\x1B$B$3$s$K$A$O\x1B(B\n", u"こんにちは\n", "a mail line"},
      {50220, "\x1B$B$3$s\n$K$A$O\x1B(B\n", u"こん\nにちは\n",
       "a line that ends shifted goes on shifted"},
      {50221, "a\x1B(I1\x1B(Bb", u"a\uFF71b", "half-width katakana after ESC ( I"},
      {65000, "+ZeVnLIqe-", u"日本語", "UTF-7: base64 bits straddle pieces"},
      {52936, "~{VPND~}", u"中文", "HZ"},
      {1252, "\x80\xE9", u"€é", "a single-byte page"},
  };
  // Each row must give the same text at every step. A decoder that lost its state at a piece
  // boundary would pass whole and fail at some smaller step.
  for (const Row& row : rows) {
    for (const std::size_t step : kSteps) {
      const Decoded d = Decode(row.codePage, row.bytes, step);
      EXPECT_TRUE(d.ok) << row.why << ": " << d.error;
      EXPECT_EQ(d.text, row.expected) << row.why << ", step " << step;
    }
  }
}

// The offset is where the character that does not decode begins, found by
// replaying behind the converter; ASCII in front moves the trouble past the
// bytes the replay keeps and past piece boundaries.
TEST(CodePageDecoder, RefusesWhatDoesNotDecodeAndNamesTheOffset) {
  struct Row {
    std::uint32_t codePage;
    std::string bytes;
    std::size_t offset;
    std::string message;
  };
  // Offsets count from the start of row.bytes. The prefix of 'x' bytes added below shifts them, so
  // the 932 row, with prefix 17, expects its fault at byte offset 19.
  const Row rows[] = {
      {51932, "ab\xA4\x20", 2, "ill-formed input in code page 51932"},
      {932, "ab\x82\x20", 2, "ill-formed input in code page 932"},
      {50220, "a\x1B$B$\"\x80", 6, "ill-formed input in code page 50220"},  // 8-bit byte
      {50220, "\x1B$B$\"$\x10", 5, "ill-formed input in code page 50220"},  // no second byte
      {51932, "a\xA4", 1,
       "ill-formed input in code page 51932 (the input ends inside a character)"},
      {51932, std::string("ab\0c", 4), 2, "NUL character"},
      {65000, "x+AAA-", 1, "NUL character"},  // U+0000 written in base64
      // A run of escape sequences longer than the replay keeps: the fault
      // is still named where it is, wherever the pieces were cut.
      {50220, "A" + Repeat("\x1B(B", 12) + "\xFF", 37, "ill-formed input in code page 50220"},
      {52936, "a" + Repeat("~\n", 20) + "\x80", 41, "ill-formed input in code page 52936"},
  };
  for (const Row& row : rows) {
    // Prefixes of 0, 1, 17 and 40 bytes move the bad byte against the piece boundaries of every
    // step.
    for (const std::size_t prefix : {0, 1, 17, 40}) {
      for (const std::size_t step : kSteps) {
        const Decoded d = Decode(row.codePage, std::string(prefix, 'x') + row.bytes, step);
        EXPECT_FALSE(d.ok);
        // The expected error is the row's message, then " at byte offset ", then prefix plus
        // offset. For example, the 51932 row "a\xA4" with prefix 40 expects byte offset 41.
        EXPECT_EQ(d.error, row.message + " at byte offset " + std::to_string(prefix + row.offset))
            << "prefix " << prefix << ", step " << step;
      }
    }
  }
}

// Regression: the ANSI decoder gave U+30FB for a bad pair, silently.
TEST(CodePageDecoder, AnsiReportsBadBytesToo) {
  // Here the page number goes to the Ansi decoder, not to Encoding::CodePage.
  Decoder decoder(Encoding::Ansi, 932);
  std::u16string text;
  std::string error;
  // With &&, Finish runs only if Feed succeeded, and the whole expression must be false either
  // way. The offset 3 is the first byte after "ok\n", where the bad pair begins.
  EXPECT_FALSE(decoder.Feed("ok\n\x82\x20", text, error) && decoder.Finish(text, error));
  EXPECT_EQ(error, "ill-formed input in code page 932 at byte offset 3");
}

// The bytes written, and the count of characters the encoder substituted, read from Substitutes().
struct Encoded {
  std::string bytes;
  std::uint64_t substitutes;
};

// Encodes `text` in pieces of `step` units.
Encoded Encode(std::uint32_t codePage, std::u16string_view text, std::size_t step) {
  Encoder encoder(Encoding::CodePage, codePage);
  std::string out, error;
  // A failing Encode is recorded as a test failure, but encoding goes on with the next piece, so
  // later pieces are still checked.
  for (std::size_t i = 0; i < text.size(); i += step) {
    EXPECT_TRUE(encoder.Encode(text.substr(i, step), out, error)) << error;
  }
  // Finish writes whatever the encoder still holds at the end, such as the return to ASCII that
  // the 50220 row expects.
  EXPECT_TRUE(encoder.Finish(out, error)) << error;
  // Substitutes is read after Finish, so the count covers the whole text.
  return {out, encoder.Substitutes()};
}

TEST(CodePageEncoder, WritesInAnyPiecesAndCountsWhatThePageLacks) {
  struct Row {
    std::uint32_t codePage;
    std::u16string text;
    std::string expected;
    std::uint64_t substitutes;
    const char* why;
  };
  const Row rows[] = {
      {51932, u"日本語", "\xC6\xFC\xCB\xDC\xB8\xEC", 0, "EUC-JP"},
      {50220, u"こんにちは", "\x1B$B$3$s$K$A$O\x1B(B", 0, "the end returns to ASCII"},
      {50220, u"a\u0E01b", "a?b", 1, "Thai is not in JIS X 0208"},
      {932, u"a\U0001F600b\u0E01", "", 2, "a surrogate pair is one character"},
      {932, u"x\xDC00", "", 1, "an unpaired surrogate is written too, and counted"},
      {1252, u"é€日", "\xE9\x80?", 1, "the default character"},
      {65000, u"日本語", "+ZeVnLIqe-", 0, "UTF-7 writes everything"},
  };
  for (const Row& row : rows) {
    const Encoded whole = Encode(row.codePage, row.text, 1000);
    // Rows with an empty expected string check only the substitute count, not the bytes.
    if (!row.expected.empty()) {
      EXPECT_EQ(whole.bytes, row.expected) << row.why;
    }
    EXPECT_EQ(whole.substitutes, row.substitutes) << row.why;
    // Pieces are compared with the whole-text bytes rather than with row.expected, so rows whose
    // bytes go unchecked must still agree across steps. Steps 1 and 3 split the pair U+1F600
    // between pieces.
    for (const std::size_t step : {1, 2, 3}) {
      const Encoded pieces = Encode(row.codePage, row.text, step);
      EXPECT_EQ(pieces.bytes, whole.bytes) << row.why << ", step " << step;
      EXPECT_EQ(pieces.substitutes, row.substitutes) << row.why << ", step " << step;
    }
  }
}

// Long texts for the byte-table code pages, which count their substitutes
// while encoding, 16 units at a time: against each character tried on its
// own through the platform's calls, whatever the pieces and the path.
TEST(CodePageEncoder, CountsSubstitutesAsEachCharacterTriedOnItsOwn) {
  // The sample mixes ASCII, CJK, half-width and full-width forms, Thai, a surrogate pair and the
  // two lone halves, so every page lacks some of them.
  const std::u16string sample[] = {u"a", u"\n", u"日", u"ア", u"\u00E9", u"\u301C", u"\uFF5E",
                                   u"\u0E01", u"\u00A5", u"\U0001F600", u"\xD800", u"\xDC00"};
  // Writes c through the platform's converter and reads it back with flags 0. Only an exact round
  // trip counts as written as itself; otherwise the encoder is expected to count one substitute.
  const auto writtenAsItself = [](std::uint32_t codePage, std::u16string_view c) {
    // A lone surrogate never counts as written as itself, whatever the converter returns for it.
    if (c.size() == 1 && c[0] >= 0xD800 && c[0] <= 0xDFFF) return false;
    char bytes[16];
    const int n = quornel::platform::WideCharToMultiByte(codePage, 0, c.data(),
                                                         static_cast<int>(c.size()), bytes, 16,
                                                         nullptr, nullptr);
    char16_t back[8];
    const int m = quornel::platform::MultiByteToWideChar(codePage, 0, bytes, n, back, 8);
    // A zero or negative m gives an empty view, which never equals a non-empty c.
    return std::u16string_view(back, static_cast<std::size_t>(m > 0 ? m : 0)) == c;
  };
  // The fixed seed 11 makes each run build the same text.
  std::mt19937 rng(11);
  for (const std::uint32_t codePage : {932u, 1252u, 949u}) {
    std::u16string text;
    std::uint64_t expected = 0;
    // Appends until the text reaches at least 600 units. A pair adds two units, so the text can
    // end at 600 or 601.
    while (text.size() < 600) {
      const std::u16string& c = sample[rng() % std::size(sample)];
      // A lone high half followed by a low one would make a pair.
      if (c[0] == 0xDC00 && !text.empty() && text.back() == 0xD800) continue;
      text += c;
      // expected grows once per appended sample, so a character that repeats is counted each time.
      if (!writtenAsItself(codePage, c)) ++expected;
    }
    for (const bool wide : {true, false}) {  // the AVX-512 path and the scalar loop
      const quornel::testing::ScopedSimdLevel level(wide ? quornel::platform::SimdLevel::kAvx512
                                                         : quornel::platform::SimdLevel::kAvx2);
      // Steps 17 and 5 cut the text at points that are not multiples of the 16-unit blocks, and
      // can split a surrogate pair between calls.
      for (const std::size_t step : {1000, 17, 5}) {
        EXPECT_EQ(Encode(codePage, text, step).substitutes, expected)
            << "code page " << codePage << ", step " << step << ", wide " << wide;
      }
    }
  }
}

class EncodingNames : public ::testing::Test {
 protected:
  // Runs once before the suite's tests. setenv with overwrite 1 replaces any inherited value, and
  // ReloadRegistry makes the name lookups read that database file.
  static void SetUpTestSuite() {
    ::setenv("QUORNEL_MIME_DATABASE", QUORNEL_SOURCE_DIR "/resources/mime_database.reg", 1);
    quornel::platform::testing::ReloadRegistry();
  }
};

TEST_F(EncodingNames, BuiltInNamesThenCharsetNamesThenNumbers) {
  struct Row {
    std::string name;
    Encoding encoding;
    std::uint32_t codePage;
  };
  const Row rows[] = {
      {"UTF-8", Encoding::Utf8, 0},
      {"utf-16", Encoding::Utf16, 0},
      {"ansi", Encoding::Ansi, 0},
      {"euc-jp", Encoding::CodePage, 51932},
      {"EUC-JP", Encoding::CodePage, 51932},
      {"iso-2022-jp", Encoding::CodePage, 50220},
      {"csISO2022JP", Encoding::CodePage, 50221},  // an alias, of _iso-2022-jp$ESC
      {"shift_jis", Encoding::CodePage, 932},
      {"windows-1252", Encoding::CodePage, 1252},
      {"cp1256", Encoding::CodePage, 1256},  // the database's alias, not a number
      {"hz-gb-2312", Encoding::CodePage, 52936},
      {"utf-7", Encoding::CodePage, 65000},
      {"cp51932", Encoding::CodePage, 51932},
      {"CP50221", Encoding::CodePage, 50221},
      {"932", Encoding::CodePage, 932},
      // The host's own converters for the Unicode pages.
      {"unicode-1-1-utf-8", Encoding::Utf8, 0},
      {"cp65001", Encoding::Utf8, 0},
      {"unicode", Encoding::Utf16LE, 0},
      {"unicodeFFFE", Encoding::Utf16BE, 0},
  };
  for (const Row& row : rows) {
    // A name must resolve to the same encoding and page for reading and for writing.
    for (const Direction direction : {Direction::kInput, Direction::kOutput}) {
      std::string error;
      const auto named = ResolveEncodingName(row.name, direction, error);
      ASSERT_TRUE(named.has_value()) << row.name << ": " << error;
      EXPECT_EQ(named->encoding, row.encoding) << row.name;
      EXPECT_EQ(named->codePage, row.codePage) << row.name;
    }
  }
}

// Names from the web, IANA and Python that the database lacks; where the
// sources disagree the database stands, then WHATWG, IANA and Python.
TEST_F(EncodingNames, WebIanaAndPythonNamesTheDatabaseLacks) {
  struct Row {
    std::string name;
    Encoding encoding;
    std::uint32_t codePage;
    const char* why;
  };
  const Row rows[] = {
      {"gb18030", Encoding::CodePage, 54936, "WHATWG, IANA and Python"},
      {"windows-31j", Encoding::CodePage, 932, "IANA's name of 932"},
      {"WINDOWS-31J", Encoding::CodePage, 932, "without regard to case"},
      {"sjis", Encoding::CodePage, 932, "WHATWG label"},
      {"ms932", Encoding::CodePage, 932, "WHATWG label"},
      {"windows-949", Encoding::CodePage, 949, "WHATWG label"},
      {"x-gbk", Encoding::CodePage, 936, "WHATWG only"},
      {"csPC8CodePage437", Encoding::CodePage, 437, "IANA only"},
      {"windows-936", Encoding::CodePage, 936, "IANA only"},
      {"uhc", Encoding::CodePage, 949, "Python's alias of cp949"},
      {"johab", Encoding::CodePage, 1361, "Python's codec"},
      {"eucjp", Encoding::CodePage, 51932, "Python's alias, as the database's euc-jp"},
      {"EUC_JP", Encoding::CodePage, 51932, "Python's codec, in any case"},
      {"Shift JIS", Encoding::CodePage, 932, "Python reads a space as _"},
      {"-iso2022--JP-", Encoding::CodePage, 50220, "a run of punctuation as one _, none at ends"},
      {"latin.1", Encoding::CodePage, 28591, "Python tries dots as _ too"},
      {"u16", Encoding::Utf16, 0, "Python's utf_16 follows the byte order mark"},
      {"utf_16_be", Encoding::Utf16BE, 0, "Python's codec"},
      // Disagreements.
      {"latin1", Encoding::CodePage, 1252, "the database's, and WHATWG's; Python says 28591"},
      {"ascii", Encoding::CodePage, 1252, "the database's, not IANA's or Python's 20127"},
      {"latin_1", Encoding::CodePage, 28591, "only Python has this name: Python's meaning"},
      {"iso8859_1", Encoding::CodePage, 1252, "Python's spelling of the database's iso8859-1"},
      {"iso-10646-ucs-2", Encoding::Utf16LE, 0, "WHATWG's UTF-16LE, not IANA's marked UTF-16"},
  };
  for (const Row& row : rows) {
    std::string error;
    // Only the input direction is checked for these names.
    const auto named = ResolveEncodingName(row.name, Direction::kInput, error);
    ASSERT_TRUE(named.has_value()) << row.name << " (" << row.why << "): " << error;
    EXPECT_EQ(named->encoding, row.encoding) << row.name << " (" << row.why << ")";
    EXPECT_EQ(named->codePage, row.codePage) << row.name << " (" << row.why << ")";
  }
}

TEST_F(EncodingNames, RefusalsSaySoAndSuggestNearNames) {
  struct Row {
    std::string name;
    std::string message;
  };
  const Row rows[] = {
      {"eucjpp", "unknown encoding eucjpp (did you mean eucjp or euc-jp?)"},
      {"shift_jsi", "unknown encoding shift_jsi (did you mean shift_jis or shiftjis?)"},
      {"windows-31k", "unknown encoding windows-31k (did you mean windows-31j, windows-874 or "
                      "windows-949?)"},
      {"utf16-le", "unknown encoding utf16-le (did you mean utf-16le or utf_16_le?)"},
      {"latin0", "unknown encoding latin0 (did you mean latin1, latin2 or latin4?)"},
      {"klingon", "unknown encoding klingon; quornel takes utf-8"},
      {"ibm037", "encoding ibm037 (code page 37) is not one quornel can read"},  // EBCDIC
      {"cp273", "encoding cp273 (code page 20273) is not one quornel can read"},
      {"cp99999", "encoding code page 99999 is not one quornel can"},
      {"cp0", "encoding code page 0 is not one quornel can"},
      {"cp", "unknown encoding cp"},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_FALSE(ResolveEncodingName(row.name, Direction::kInput, error).has_value()) << row.name;
    // Only the first message.size() bytes of the error are compared, so text after them is not
    // checked, such as the rest of the "not one quornel can" messages.
    EXPECT_EQ(error.substr(0, row.message.size()), row.message) << error;
  }
}

// Each of the generated table's names finds its own code page: Python's
// names are in the host's Python spelling already, and sorted as the
// search expects.
TEST(EncodingAliases, EachNameInTheTableFindsItsCodePage) {
  // Every entry in both tables must find its own page. A name that appears twice with different
  // pages would fail here, because FindEncodingAlias returns one page.
  for (const auto table : {quornel::engine::WebAndIanaNames(), quornel::engine::PythonNames()}) {
    for (const quornel::engine::EncodingAlias& alias : table) {
      EXPECT_EQ(quornel::engine::FindEncodingAlias(alias.name), alias.codePage) << alias.name;
    }
  }
  // PythonSpelling must leave each Python name unchanged, so the table stores names already in
  // that spelling.
  for (const quornel::engine::EncodingAlias& alias : quornel::engine::PythonNames()) {
    EXPECT_EQ(quornel::engine::PythonSpelling(alias.name), alias.name);
  }
  // A name with bytes outside ASCII finds nothing, even though it begins with a known name.
  EXPECT_EQ(quornel::engine::FindEncodingAlias("sjis\xC3\xA9"), std::nullopt);
}

// The committed table is what the generator makes today of the data, ICU's
// alias table and Python's codecs, where this machine has the ICU and Python
// versions the table was made with (the generator exits 3 otherwise).
TEST(EncodingAliasesGenerator, CommittedTableIsCurrent) {
  const std::string data = QUORNEL_DATA_DIR;
  if (!std::filesystem::exists(data + "/whatwg-encoding-labels.tsv")) GTEST_SKIP() << "no " << data;
  // The test is skipped when no python3 can be run.
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = std::string("python3 ") + QUORNEL_SOURCE_DIR +
                              "/tables/encodings/gen_encoding_aliases.py --check --data-dir " +
                              data;
  const int status = std::system(command.c_str());
  // WIFEXITED is false when the generator was killed by a signal; WEXITSTATUS is read only after
  // that check.
  ASSERT_TRUE(WIFEXITED(status)) << command;
  // Exit status 3 skips the test; any status other than 0 fails it.
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "another ICU or Python than the table's";
  EXPECT_EQ(WEXITSTATUS(status), 0) << command;
}

TEST(EditDistance, CountsEditsIgnoringCase) {
  struct Row {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  const Row rows[] = {
      {"", "abc", 3}, {"kitten", "sitting", 3}, {"EUC-JP", "euc-jp", 0},
      {"eucjp", "euc-jp", 1}, {"sjis", "x-sjis", 2}, {"abc", "", 3},
  };
  for (const Row& row : rows) {
    // Each pair is checked in both orders. For example, "sjis" against "x-sjis" is two insertions
    // one way and two deletions the other.
    EXPECT_EQ(EditDistance(row.a, row.b), row.distance) << row.a << " / " << row.b;
    EXPECT_EQ(EditDistance(row.b, row.a), row.distance) << row.b << " / " << row.a;
  }
}

TEST(ClosestNames, NearestFirstWithoutTwinsInternalNamesOrFarOnes) {
  const std::vector<std::string> known = {"iso-8859-8", "ISO-8859-8", "_iso-2022-jp$ESC",
                                          "iso-2022-jp", "iso-8859-1", "koi8-r"};
  // "ISO-8859-8" equals "iso-8859-8" ignoring case, so only the first spelling is offered, ahead
  // of "iso-8859-1".
  EXPECT_EQ(ClosestNames("iso-8859-9", known), (std::vector<std::string>{"iso-8859-8", "iso-8859-1"}));
  // "_iso-2022-jp$ESC" is left out although it is nearer to the query than "iso-2022-jp".
  EXPECT_EQ(ClosestNames("iso-2022-jp$esx", known), (std::vector<std::string>{"iso-2022-jp"}));
  // The third argument caps how many names are returned.
  EXPECT_EQ(ClosestNames("iso-8859-9", known, 1), (std::vector<std::string>{"iso-8859-8"}));
  // When no known name is near enough, the result is empty.
  EXPECT_EQ(ClosestNames("big5", known), (std::vector<std::string>{}));
  // One name in Python's spelling is offered once, as first spelled.
  EXPECT_EQ(ClosestNames("euc-jq", {"euc-jp", "EUC_JP", "euc jp", "eucjp"}),
            (std::vector<std::string>{"euc-jp", "eucjp"}));
}

}  // namespace
