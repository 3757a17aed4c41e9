// Conversions between code pages, UTF-8, UTF-16 and code points, and the
// library's own UTF-8 codec for code points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string_view>

#include "textunits/TextUnits.h"
#include "textunits/support/utf8_reference.h"

using namespace std::string_view_literals;

namespace {

// B builds a ByteString with an explicit tag, which keeps the tables below short.
ByteString B(std::string_view bytes, std::uint16_t codePage) { return ByteString(bytes, codePage); }

// OldPlatform is true whenever QUORNEL_WINDOWS_VERSION is set, whatever its value. Tests that pin
// exact results skip then.
bool OldPlatform() { return std::getenv("QUORNEL_WINDOWS_VERSION") != nullptr; }

TEST(Conversions, EmptyArguments) {
  EXPECT_TRUE(AnsiToUTF16(ByteString()).empty());
  EXPECT_TRUE(AnsiToUTF32(ByteString()).empty());
  EXPECT_TRUE(AnsiToUTF8(ByteString()).empty());
  EXPECT_TRUE(UTF16ToAnsi(u"").empty());
  EXPECT_TRUE(UTF32ToAnsi(UCS4String()).empty());
  EXPECT_TRUE(UTF8ToAnsi(ByteString()).empty());
  EXPECT_TRUE(UTF8ToUTF16(ByteString()).empty());
  EXPECT_TRUE(UTF8ToUTF32(ByteString()).empty());
  EXPECT_TRUE(UTF16ToUTF8(u"").empty());
  EXPECT_TRUE(UTF32ToUTF8(UCS4String()).empty());
}

TEST(Conversions, CodePagesAndTags) {
  if (OldPlatform()) GTEST_SKIP() << "the platform's own paths";
  // With no code page argument, the string's own tag chooses the code page. A nonzero argument
  // overrides the tag, so 1252-tagged bytes still decode as 932.
  EXPECT_EQ(AnsiToUTF16(B("\x82\xA0"sv, 932)), u"\x3042") << "by the string's tag";
  EXPECT_EQ(AnsiToUTF16(B("\x82\xA0"sv, 1252), 932), u"\x3042") << "the argument wins";
  EXPECT_EQ(AnsiToUTF16(B("\x82\xA9\x81\x4A"sv, 932)), u"\x304B\x309B")
      << "Shift_JIS has a spacing voiced mark only";
  // U+304B followed by the combining mark U+3099 is composed before encoding, so the pair becomes
  // one two-byte character.
  EXPECT_EQ(UTF16ToAnsi(u"\x304B\x3099", 932).bytes(), "\x82\xAA"sv) << "composed first";
  const std::uint32_t saved = DefaultAnsiCodePage;
  // DefaultAnsiCodePage is a global that the conversion reads when no code page is given. It is
  // restored right after the check so that later tests see the old value.
  DefaultAnsiCodePage = 1252;
  EXPECT_EQ(UTF16ToAnsi(u"\x00E9").bytes(), "\xE9"sv) << "code page 0: DefaultAnsiCodePage";
  DefaultAnsiCodePage = saved;
  EXPECT_EQ(UTF16ToAnsi(u"\x3042", 932).tag(), TuProcessDefaultCodePage());
  // UTF16ToUTF8 stops at the first U+0000, so a leading one gives an empty result; UTF8ToUTF16
  // converts zero bytes like any others.
  EXPECT_EQ(UTF16ToUTF8(std::u16string(u"A\0B", 3)).bytes(), "A"sv) << "stops at U+0000";
  EXPECT_TRUE(UTF16ToUTF8(std::u16string(u"\0A", 2)).empty());
  EXPECT_EQ(UTF16ToUTF8(u"\x3042").tag(), 65001);
  EXPECT_EQ(UTF8ToUTF16(B("A\0B"sv, 65001)), std::u16string(u"A\0B", 3)) << "zero bytes are ordinary";
  EXPECT_EQ(AnsiToUTF8(B("\x82\xA0"sv, 932)), B("\xE3\x81\x82"sv, 65001));
  EXPECT_EQ(UTF8ToAnsi(B("\xE3\x81\x82"sv, 65001), 932).bytes(), "\x82\xA0"sv);
  // UTF-32 results end with a 0 element, and UTF32ToAnsi reads its argument up to that terminator.
  EXPECT_EQ(AnsiToUTF32(B("\x82\xA0"sv, 932)), (UCS4String{0x3042, 0}));
  EXPECT_EQ(UTF32ToAnsi({0x3042, 0}, 932).bytes(), "\x82\xA0"sv);
}

// When the code page given is 65001, the argument comes back unconverted, even with bytes that are
// not UTF-8 and a 1252 tag.
TEST(Conversions, Utf8ArgumentsComeBackWhole) {
  const ByteString s = B("\xFF\xE3"sv, 1252);
  EXPECT_EQ(AnsiToUTF8(s, 65001), s) << "tag and bytes as they were";
  EXPECT_EQ(UTF8ToAnsi(s, 65001), s);
}

// The decoder trusts a lead byte's length. E3 41 42 gives (3 << 12) | (1 << 6) | 2 = 0x3042 from
// the low bits, unchecked. A lead with too few bytes after it is skipped alone, and decoding
// resumes at the next byte. Every result ends with a 0 element.
TEST(Utf8Codec, Decoding) {
  struct Row {
    std::string_view bytes;
    UCS4String expected;
    const char* why;
  };
  const Row rows[] = {
      {"\xC3\xA9"sv, {0xE9, 0}, ""},
      {"\xE3\x81\x82"sv, {0x3042, 0}, ""},
      {"\xE3\x41\x42"sv, {0x3042, 0}, "the bytes after a lead are taken whatever they are"},
      {"\xF0\xA0\xAE\x9F"sv, {0x20B9F, 0}, ""},
      {"\x80\x41"sv, {0x41, 0}, "a stray continuation byte is skipped"},
      {"\xE3\x81"sv, {0}, "cut short: both bytes skipped"},
      {"\xE3\x41"sv, {0x41, 0}, "cut short, then read byte by byte"},
      {"\xC0\x80"sv, {0, 0}, "overlong forms are not checked"},
      {"\xED\xA0\x80"sv, {0xD800, 0}, "nor surrogates"},
      {"\xF4\x90\x80\x80"sv, {0x110000, 0}, "nor the range"},
      {"\xFC\x84\x80\x80\x80\x80"sv, {0x4000000, 0}, "six bytes"},
      {"\xFD\xBF\xBF\xBF\xBF\xBF"sv, {0x7FFFFFFF, 0}, "the largest value"},
      {"\xFE\x41\xFF"sv, {0xFFFD, 0x41, 0xFFFD, 0}, "0xFE and 0xFF: one element each"},
  };
  for (const Row& r : rows) EXPECT_EQ(UTF8ToUTF32(ByteString(r.bytes, 65001)), r.expected) << r.why;
}

// The encoder never encodes the last element, and a value with the top bit set encodes to nothing.
// Five- and six-byte forms carry values up to 0x7FFFFFFF.
TEST(Utf8Codec, Encoding) {
  struct Row {
    UCS4String codePoints;
    std::string_view expected;
    const char* why;
  };
  const Row rows[] = {
      {{0x20B9F, 0}, "\xF0\xA0\xAE\x9F"sv, ""},
      {{0x4000000, 0}, "\xFC\x84\x80\x80\x80\x80"sv, ""},
      {{0xD800, 0}, "\xED\xA0\x80"sv, "surrogate values pass"},
      {{0x41}, ""sv, "the last element is the terminator, whatever it holds"},
      {{0x80000000, 0}, ""sv, "negative as a signed value: nothing"},
      {{0x41, 0, 0x42, 0}, "A\0B"sv, "inner zeros are converted"},
      {{0x7FF, 0x800, 0xFFFF, 0x10000, 0}, "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80"sv, "edges"},
  };
  for (const Row& r : rows) {
    const ByteString out = UTF32ToUTF8(r.codePoints);
    EXPECT_EQ(out.bytes(), r.expected) << r.why;
    // The tag is compared only on nonempty results.
    if (!out.empty()) {
      EXPECT_EQ(out.tag(), TuProcessDefaultCodePage()) << "not tagged 65001";
    }
  }
  // CodePointToUTF8 converts a single value with no terminator to drop, so 0 gives one zero byte.
  EXPECT_EQ(CodePointToUTF8(0).bytes(), "\0"sv) << "one zero byte";
  EXPECT_EQ(CodePointToUTF8(0xE9).bytes(), "\xC3\xA9"sv);
  EXPECT_EQ(CodePointToUTF8(0x20B9F).bytes(), "\xF0\xA0\xAE\x9F"sv);
  EXPECT_TRUE(CodePointToUTF8(0x80000000).empty());
}

// Random 31-bit values through the encoder and back: the byte rules give
// every value in 0..0x7FFFFFFF one form, and the decoder reads it back.
TEST(Utf8Codec, RandomValuesRoundTrip) {
  // The fixed seed 31 makes every run test the same values.
  std::mt19937 rng(31);
  for (int round = 0; round < 2000; ++round) {
    UCS4String values;
    for (int k = 0; k < 20; ++k) {
      // bits ranges over 1..31, so the mask keeps each value below 2^31, within the encoder's
      // range; bits 7, for example, keeps 0..0x7F, the one-byte forms.
      const int bits = 1 + static_cast<int>(rng() % 31);
      values.push_back(static_cast<std::uint32_t>(rng()) & ((1u << bits) - 1));
    }
    // The encoder drops this terminator and the decoder appends one, so values compares as it
    // stands.
    values.push_back(0);
    const ByteString bytes = UTF32ToUTF8(values);
    ASSERT_EQ(UTF8ToUTF32(bytes), values) << round;
  }
}

// The codec hands the well-formed runs to the platform's UTF-8 kernel and
// takes the rest itself: Japanese text of every length around the kernel's
// windows, with bytes of every kind planted anywhere, against the plain
// loops.
TEST(Utf8Codec, AgreesWithThePlainLoopsWithAnyBytePlanted) {
  // These are whole characters of one to four bytes. resize can split the last one, so cut-short
  // sequences are covered too.
  const std::string_view pieces[] = {"a"sv, "\xC3\xA9"sv, "\xE3\x81\x82"sv, "\xE6\xBC\xA2"sv,
                                     "\xF0\xA0\xAE\x9F"sv};
  // The planted pieces include a stray continuation byte, overlong and surrogate forms, a
  // five-byte form, 0xFE and 0xFF, lone lead bytes and a zero byte.
  const std::string_view planted[] = {"\x80"sv, "\xC0\x80"sv, "\xE0\x80\x80"sv, "\xED\xA0\x80"sv,
                                      "\xF8\x88\x80\x80\x80"sv, "\xFE"sv, "\xFF"sv, "\xE3"sv,
                                      "\xFC"sv, "\0"sv};
  std::mt19937 rng(2279);
  // Every length from 0 to 100 meets every insert position. The piece is chosen by (at + length)
  // mod 10, so each piece lands at many offsets.
  for (std::size_t length = 0; length <= 100; ++length) {
    std::string text;
    while (text.size() < length) text += pieces[rng() % std::size(pieces)];
    text.resize(length);
    for (std::size_t at = 0; at <= length; ++at) {
      std::string bytes = text;
      bytes.insert(at, planted[(at + length) % std::size(planted)]);
      // reference::Utf8ToUtf32 is the plain loop. The library's decoder must match it, and its
      // encoder must match reference::Utf32ToUtf8 on the decoded values.
      const UCS4String expected = reference::Utf8ToUtf32(bytes);
      ASSERT_EQ(UTF8ToUTF32(ByteString(bytes, 65001)), expected) << "length " << length << " at " << at;
      ASSERT_EQ(UTF32ToUTF8(expected).bytes(), reference::Utf32ToUtf8(expected));
    }
  }
  // Values the kernel never sees among those it does.
  for (const std::uint32_t odd : {0xD800u, 0xDFFFu, 0x10000u, 0x7FFFFFFFu, 0x80000000u}) {
    for (std::size_t at = 0; at <= 40; ++at) {
      UCS4String values(40, 0x3042);
      values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), odd);
      values.push_back(0);
      ASSERT_EQ(UTF32ToUTF8(values).bytes(), reference::Utf32ToUtf8(values)) << odd << " at " << at;
    }
  }
}

// Under QUORNEL_WINDOWS_VERSION=95 the conversions go through the
// multi-language conversion service; its results are the platform's own.
TEST(ConversionsOnWindows95, GoThroughTheConversionService) {
  // Only the exact value "95" runs this test. The null check comes first because building a
  // string_view from a null pointer is undefined.
  if (std::getenv("QUORNEL_WINDOWS_VERSION") == nullptr ||
      std::string_view(std::getenv("QUORNEL_WINDOWS_VERSION")) != "95") {
    GTEST_SKIP() << "runs in its own process, as Windows 95";
  }
  // The first call checks that 932 still takes the platform's conversion; the rest check 1252 and
  // UTF-8 through the service.
  EXPECT_EQ(AnsiToUTF16(B("\x82\xA0"sv, 932)), u"\x3042") << "932 keeps the platform's path";
  EXPECT_EQ(AnsiToUTF16(B("\xE9"sv, 1252)), u"\x00E9");
  EXPECT_EQ(UTF16ToAnsi(u"\x00E9", 1252).bytes(), "\xE9"sv);
  EXPECT_EQ(UTF8ToUTF16(B("\xE3\x81\x82"sv, 65001)), u"\x3042");
  EXPECT_EQ(UTF16ToUTF8(u"\x3042").bytes(), "\xE3\x81\x82"sv);
  EXPECT_EQ(AnsiToUTF8(B("\x82\xA0"sv, 932)).bytes(), "\xE3\x81\x82"sv);
  EXPECT_EQ(UTF8ToAnsi(B("\xE3\x81\x82"sv, 65001), 932).bytes(), "\x82\xA0"sv);
}

TEST(ConversionsOnWindows2000, EstimateForIso2022) {
  // Only the exact value "2000" runs this test, with the same null check first.
  if (std::getenv("QUORNEL_WINDOWS_VERSION") == nullptr ||
      std::string_view(std::getenv("QUORNEL_WINDOWS_VERSION")) != "2000") {
    GTEST_SKIP() << "runs in its own process, as Windows 2000";
  }
  EXPECT_EQ(UTF16ToAnsi(u"\x3042", 932).bytes(), "\x82\xA0"sv) << "other code pages as usual";
  // ISO-2022-JP: ESC $ B, 24 22, ESC ( B.
  EXPECT_EQ(UTF16ToAnsi(u"\x3042", 50220).bytes(), "\x1B$B$\"\x1B(B"sv);
}

}  // namespace
