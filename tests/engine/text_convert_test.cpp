// Encoding and decoding with a choice of what to do about what does not
// convert, and the span of each fault in the caller's own units.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/text_convert.h"

namespace quornel::engine {
namespace {

const NamedEncoding kUtf8{Encoding::Utf8, 0};
const NamedEncoding kUtf16{Encoding::Utf16, 0};
const NamedEncoding kUtf16LE{Encoding::Utf16LE, 0};
const NamedEncoding kAnsi{Encoding::Ansi, 0};
const NamedEncoding kCp932{Encoding::CodePage, 932};
const NamedEncoding kCp1252{Encoding::CodePage, 1252};
const NamedEncoding kIso2022Jp{Encoding::CodePage, 50220};

// The ANSI code page is read once per process: 932 before anything asks.
class TextConvertTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("QUORNEL_ACP", "932", 1); }
};

struct Span {
  std::size_t start, end;
  bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << "[" << s.start << "," << s.end << ")";
}

// ---- Encoding --------------------------------------------------------------

struct Encoded {
  bool ok;
  std::string bytes;
  CodecFault fault;
};

Encoded EncodeWhole(NamedEncoding to, EncodeErrors errors, std::u16string_view text,
                    LookalikeSource lookalikes = {}) {
  TextEncoder encoder(to, errors, std::move(lookalikes));
  Encoded e{};
  e.ok = encoder.Encode(text, true, e.bytes, e.fault);
  return e;
}

TEST_F(TextConvertTest, EncodeErrorChoices) {
  using E = EncodeErrors;
  struct Row {
    NamedEncoding to;
    EncodeErrors errors;
    std::u16string text;
    std::optional<std::string> bytes;  // nullopt: fails over `fault`
    Span fault;
  };
  // U+2014 and U+1F600 are not in CP932; Windows' best fit has nothing
  // for either but "?" (one for each unit of the pair), and writes é as e
  // and ¥ as the backslash byte.
  const std::u16string mixed = u"a\u2014b\U0001F600c";
  const Row rows[] = {
      {kCp932, E::kStrict, mixed, std::nullopt, {1, 2}},
      {kCp932, E::kStrict, u"ab\U0001F600", std::nullopt, {2, 4}},  // a pair is one fault
      {kCp932, E::kStrict, u"\u00A5", std::nullopt, {0, 1}},
      {kCp932, E::kBestFit, mixed, "a?b??c", {}},
      {kCp932, E::kBestFit, u"\u00E9\u00A5", "e\\", {}},
      {kCp932, E::kLookalike, u"\u00E9", "e", {}},  // no look-alikes given: best fit
      {kCp932, E::kReplace, mixed, "a?b?c", {}},  // one "?" per character
      {kCp932, E::kIgnore, mixed, "abc", {}},
      {kCp932, E::kStrict, u"\uFF5E\u2015\u3042", "\x81\x60\x81\x5C\x82\xA0", {}},
      {kAnsi, E::kStrict, u"\u3042", "\x82\xA0", {}},
      {kCp1252, E::kStrict, u"\u20AC\u00E9", "\x80\xE9", {}},
      {kUtf8, E::kStrict, u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80", {}},
      // Unpaired surrogates: no encoding carries one. A code page's best fit
      // writes "?" for it; UTF-8 and UTF-16 have nothing to write.
      {kUtf8, E::kStrict, u"a\xD800" "b", std::nullopt, {1, 2}},
      {kUtf8, E::kBestFit, u"a\xD800" "b", std::nullopt, {1, 2}},
      {kUtf8, E::kLookalike, u"a\xDC00", std::nullopt, {1, 2}},
      {kUtf8, E::kStrict, u"a\xD83D", std::nullopt, {1, 2}},  // its partner is not in the text
      {kUtf8, E::kStrict, u"\xDE00\xD83D", std::nullopt, {0, 1}},  // the wrong order is no pair
      {kUtf8, E::kReplace, u"a\xD800" "b", "a?b", {}},
      {kUtf8, E::kIgnore, u"a\xDC00" "b", "ab", {}},
      {kUtf16LE, E::kReplace, u"a\xDC00", std::string("a\0?\0", 4), {}},
      {kCp932, E::kBestFit, u"a\xD800" "b", "a?b", {}},
      {kCp932, E::kStrict, u"a\xDC00", std::nullopt, {1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    const Encoded e = EncodeWhole(row.to, row.errors, row.text);
    if (row.bytes) {
      EXPECT_TRUE(e.ok) << e.fault.reason;
      EXPECT_EQ(e.bytes, *row.bytes);
    } else {
      EXPECT_FALSE(e.ok);
      EXPECT_EQ((Span{e.fault.start, e.fault.end}), row.fault);
      EXPECT_FALSE(e.fault.reason.empty());
    }
  }
  EXPECT_EQ(EncodeWhole(kCp932, E::kStrict, u"\u2014").fault.reason, "character not in code page 932");
  EXPECT_EQ(EncodeWhole(kUtf8, E::kStrict, u"\xD800").fault.reason, "unpaired surrogate");
}

// A look-alike is written only when the code page carries every character
// of it; otherwise the next is tried, and then best fit.
TEST_F(TextConvertTest, LookalikeCandidatesAreUsedOnlyWhenCarried) {
  int asked = 0;
  const LookalikeSource source = [&](std::u16string_view c) -> std::vector<std::u16string> {
    ++asked;
    if (c == u"\u2014") return {u"\u2E3A", u"x\u2E3A", u"\u2015", u"-"};  // U+2E3A: not in CP932
    if (c == u"\u525D") return {u"\U00020B9F"};                           // none carried
    if (c == u"\u00BD") return {u"1/2"};                                  // several characters
    return {};
  };
  const std::u16string text = u"a\u3042\u2014\u525D\u00BD\u00E9";
  const Encoded lookalike = EncodeWhole(kCp932, EncodeErrors::kLookalike, text, source);
  ASSERT_TRUE(lookalike.ok);
  EXPECT_EQ(lookalike.bytes.substr(0, 5), "a\x82\xA0\x81\x5C");
  EXPECT_EQ(lookalike.bytes.substr(5), EncodeWhole(kCp932, EncodeErrors::kBestFit, u"\u525D").bytes + "1/2e");
  EXPECT_EQ(asked, 4) << "asked about the characters the code page lacks, and only those";

  // Best fit never asks.
  asked = 0;
  const Encoded bestFit = EncodeWhole(kCp932, EncodeErrors::kBestFit, text, source);
  EXPECT_EQ(bestFit.bytes, EncodeWhole(kCp932, EncodeErrors::kBestFit, text).bytes);
  EXPECT_EQ(asked, 0);
}

// ISO-2022-JP keeps its shift state from call to call; `last` returns it to
// ASCII. Cut anywhere, the bytes are those of the whole text (as Python's
// iso2022_jp writes them).
TEST_F(TextConvertTest, StatefulCodePageAcrossCalls) {
  struct Row {
    EncodeErrors errors;
    std::u16string text;
    std::string bytes;
  };
  const Row rows[] = {
      {EncodeErrors::kStrict, u"a\u3042\u3044b", "a\x1B$B$\"$$\x1B(Bb"},
      {EncodeErrors::kStrict, u"a\u3042", "a\x1B$B$\"\x1B(B"},
      // The "?" for é is ASCII: out of the kanji set and back.
      {EncodeErrors::kReplace, u"\u3042\u00E9\u3044", "\x1B$B$\"\x1B(B?\x1B$B$$\x1B(B"},
  };
  for (const Row& row : rows) {
    for (std::size_t cut = 0; cut <= row.text.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "row " << (&row - rows) << " cut " << cut);
      TextEncoder encoder(kIso2022Jp, row.errors);
      std::string out;
      CodecFault fault;
      ASSERT_TRUE(encoder.Encode(std::u16string_view(row.text).substr(0, cut), false, out, fault)) << fault.reason;
      ASSERT_TRUE(encoder.Encode(std::u16string_view(row.text).substr(cut), true, out, fault)) << fault.reason;
      EXPECT_EQ(out, row.bytes);
    }
  }
}

TEST_F(TextConvertTest, WrittenAsItselfAndCarries) {
  struct Row {
    std::uint32_t codePage;
    std::u16string character;
    bool itself;
  };
  const Row rows[] = {
      {932, u"A", true},
      {932, u"\uFF5E", true},       // 81 60
      {932, u"\u2015", true},       // 81 5C
      {932, u"\u301C", false},      // not in CP932
      {932, u"\u2014", false},
      {932, u"\u00A5", false},      // best fit 5C reads back as a backslash
      {932, u"\U0001F600", false},
      {932, u"\xD800", false},
      {932, u"\xDC00", false},
      {1252, u"\u20AC", true},      // 80
      {1252, u"\u3042", false},
      {65001, u"\U0001F600", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    EXPECT_EQ(WrittenAsItself(row.codePage, row.character), row.itself);
    TextEncoder encoder({Encoding::CodePage, row.codePage}, EncodeErrors::kStrict);
    EXPECT_EQ(encoder.Carries(row.character), row.itself);
    EXPECT_EQ(encoder.Carries(row.character), row.itself) << "the second answer, remembered";
  }
  EXPECT_FALSE(WrittenAsItself(932, u""));

  TextEncoder cp932(kCp932, EncodeErrors::kStrict);
  EXPECT_TRUE(cp932.CarriesAll(u"a\uFF5E\u3042"));
  EXPECT_FALSE(cp932.CarriesAll(u"a\u301C"));
  EXPECT_FALSE(cp932.CarriesAll(u""));
  TextEncoder utf8(kUtf8, EncodeErrors::kStrict);
  EXPECT_TRUE(utf8.CarriesAll(u"\u301C\U0001F600"));
  EXPECT_FALSE(utf8.CarriesAll(u"a\xD800"));
}

TEST(TextConvertErrors, ParseNames) {
  EXPECT_EQ(ParseEncodeErrors("strict"), EncodeErrors::kStrict);
  EXPECT_EQ(ParseEncodeErrors("best-fit"), EncodeErrors::kBestFit);
  EXPECT_EQ(ParseEncodeErrors("lookalike"), EncodeErrors::kLookalike);
  EXPECT_EQ(ParseEncodeErrors("replace"), EncodeErrors::kReplace);
  EXPECT_EQ(ParseEncodeErrors("ignore"), EncodeErrors::kIgnore);
  EXPECT_EQ(ParseDecodeErrors("strict"), DecodeErrors::kStrict);
  EXPECT_EQ(ParseDecodeErrors("replace"), DecodeErrors::kReplace);
  EXPECT_EQ(ParseDecodeErrors("ignore"), DecodeErrors::kIgnore);
  for (const char* name : {"", "best_fit", "bestfit", "strict ", "surrogateescape"}) {
    EXPECT_EQ(ParseEncodeErrors(name), std::nullopt) << name;
  }
  // Decoding has nothing to fit.
  for (const char* name : {"", "best-fit", "lookalike", "backslashreplace"}) {
    EXPECT_EQ(ParseDecodeErrors(name), std::nullopt) << name;
  }
}

// ---- Decoding --------------------------------------------------------------

struct Decoded {
  std::u16string text;
  std::vector<Span> faults;  // in bytes of the whole input
};

// Decodes `bytes` in two calls cut at `cut`. Under kStrict every fault is
// recorded (in offsets of the whole input, from Window()) and reading
// resumes after it.
Decoded DecodeCut(NamedEncoding from, DecodeErrors errors, std::string_view bytes, std::size_t cut) {
  TextDecoder decoder(from, errors);
  Decoded d;
  const std::string_view pieces[] = {bytes.substr(0, cut), bytes.substr(cut)};
  std::size_t fed = 0;
  for (int i = 0; i < 2; ++i) {
    const bool last = i == 1;
    fed += pieces[i].size();
    CodecFault fault;
    bool ok = decoder.Decode(pieces[i], last, d.text, fault);
    for (int guard = 0; !ok && guard < 100; ++guard) {
      const std::size_t windowStart = fed - decoder.Window().size();
      d.faults.push_back({windowStart + fault.start, windowStart + fault.end});
      EXPECT_LT(fault.start, fault.end);
      EXPECT_LE(fault.end, decoder.Window().size());
      ok = decoder.Resume(fault.end, last, d.text, fault);
    }
    EXPECT_TRUE(ok);
  }
  return d;
}

// Each row decoded whole and cut at every byte: replace reads U+FFFD for
// each fault, ignore leaves it out, strict stops on it with its bytes, and
// wherever the cut falls (inside a character the first call began) the
// results are the same.
TEST_F(TextConvertTest, DecodeErrorChoicesCutAnywhere) {
  struct Row {
    NamedEncoding from;
    std::string bytes;
    std::u16string replaced;
    std::u16string ignored;
    std::vector<Span> faults;
  };
  const Row rows[] = {
      // A lead byte whose pair an ASCII byte cuts short: the fault is the
      // lead byte alone, and the ASCII byte is read (Python's cp932 agrees).
      {kCp932, "ab\x82\x7F" "cd", u"ab\uFFFD\x7F" "cd", u"ab\x7F" "cd", {{2, 3}}},
      {kCp932, "ab\x82", u"ab\uFFFD", u"ab", {{2, 3}}},  // cut short by the end
      {kCp932, "\x82\xA0\x81\x60", u"\u3042\uFF5E", u"\u3042\uFF5E", {}},
      {kAnsi, "\x82\xA0", u"\u3042", u"\u3042", {}},
      {kCp932, std::string("a\0\x82\xA0", 4), std::u16string(u"a\0\u3042", 3), std::u16string(u"a\0\u3042", 3), {}},
      {kIso2022Jp, "a\x1B$B$\"$$\x1B(Bb", u"a\u3042\u3044b", u"a\u3042\u3044b", {}},
      // UTF-8: a sequence cut short is one fault; a byte no sequence
      // begins with is one of its own.
      {kUtf8, "a\xE3\x81zz", u"a\uFFFDzz", u"azz", {{1, 3}}},
      {kUtf8, "\xC0\xAF" "a", u"\uFFFD\uFFFDa", u"a", {{0, 1}, {1, 2}}},
      {kUtf8, "a\xE3\x81\x82\xFF", u"a\u3042\uFFFD", u"a\u3042", {{4, 5}}},
      {kUtf8, std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3), {}},
      // UTF-16: the byte order of the mark holds after a fault too.
      {kUtf16, std::string("\xFE\xFF\0a\xD8\0\0b", 8), u"a\uFFFDb", u"ab", {{4, 6}}},
      {kUtf16, std::string("\xFF\xFE" "a\0\0\xDC" "b\0", 8), u"a\uFFFDb", u"ab", {{4, 6}}},
      {kUtf16LE, std::string("a\0\0\0b", 5), std::u16string(u"a\0\uFFFD", 3), std::u16string(u"a\0", 2), {{4, 5}}},
  };
  for (const Row& row : rows) {
    for (std::size_t cut = 0; cut <= row.bytes.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "row " << (&row - rows) << " cut " << cut);
      EXPECT_EQ(DecodeCut(row.from, DecodeErrors::kReplace, row.bytes, cut).text, row.replaced);
      EXPECT_EQ(DecodeCut(row.from, DecodeErrors::kIgnore, row.bytes, cut).text, row.ignored);
      const Decoded strict = DecodeCut(row.from, DecodeErrors::kStrict, row.bytes, cut);
      EXPECT_EQ(strict.faults, row.faults);
      EXPECT_EQ(strict.text, row.ignored);
    }
  }
}

// A fault in a character the previous call began is counted in Window(),
// which still holds that call's last bytes.
TEST_F(TextConvertTest, FaultBegunByThePreviousCallIsInTheWindow) {
  TextDecoder decoder(kCp932, DecodeErrors::kStrict);
  std::u16string out;
  CodecFault fault;
  ASSERT_TRUE(decoder.Decode("ab\x82", false, out, fault));
  EXPECT_EQ(out, u"ab");
  ASSERT_FALSE(decoder.Decode("\x7F" "cd", true, out, fault));
  ASSERT_LT(fault.start, fault.end);
  EXPECT_EQ(decoder.Window().substr(fault.start, fault.end - fault.start), "\x82");
  EXPECT_EQ(decoder.Window().substr(fault.end), "\x7F" "cd");
  ASSERT_TRUE(decoder.Resume(fault.end, true, out, fault));
  EXPECT_EQ(out, u"ab\x7F" "cd");
}

}  // namespace
}  // namespace quornel::engine
