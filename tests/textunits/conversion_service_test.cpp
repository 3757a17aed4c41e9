// The conversion service wrappers, trimming and byte views, through the
// library's public header.
#include <gtest/gtest.h>

#include <string>

#include "textunits/TextUnits.h"

namespace {

// The destination's bytes are replaced, but it keeps its tag: "stale" tagged 1252 ends as the
// Shift_JIS bytes for a, U+3042 and U+FF5E, still tagged 1252.
TEST(ConversionService, ConvertsAndSizesTheDestinationToTheResult) {
  ByteString bytes("stale", 1252);
  ASSERT_TRUE(ConvertUnicodeToMultiByte(932, u"a\u3042\uFF5E", bytes));
  EXPECT_EQ(bytes.bytes(), "a\x82\xA0\x81\x60");
  EXPECT_EQ(bytes.tag(), 1252) << "the destination code page is not recorded";

  WideString wide = u"stale";
  ASSERT_TRUE(ConvertMultiByteToUnicode(932, ByteString("a\x82\xA0", 932), wide));
  EXPECT_EQ(wide, u"a\u3042");

  // A default-constructed destination has no code page of its own, so it ends tagged with the
  // process default rather than 65001.
  ByteString utf8;
  ASSERT_TRUE(ConvertString(932, 65001, ByteString("\x82\xA0\x82\xA2", 932), utf8));
  EXPECT_EQ(utf8.bytes(), "\xE3\x81\x82\xE3\x81\x84");
  EXPECT_EQ(utf8.tag(), TuProcessDefaultCodePage()) << "an empty destination takes the default";

  // The capacity is 3 bytes a source byte (plus 3): enough for any of these.
  ByteString wider;
  // Three 1252 bytes of 0xE9 need six UTF-8 bytes, within the 3 × 3 + 3 = 12 byte capacity.
  ASSERT_TRUE(ConvertString(1252, 65001, ByteString("\xE9\xE9\xE9", 1252), wider));
  EXPECT_EQ(wider.bytes(), "\xC3\xA9\xC3\xA9\xC3\xA9");
}

// An empty source returns true and clears the destination. The seam test shows the same empty call
// failing once the service is absent.
TEST(ConversionService, EmptySourceSucceedsEmpty) {
  WideString wide = u"x";
  EXPECT_TRUE(ConvertMultiByteToUnicode(932, ByteString(), wide));
  EXPECT_TRUE(wide.empty());
  ByteString bytes("x", 932);
  EXPECT_TRUE(ConvertString(932, 65001, ByteString(), bytes));
  EXPECT_TRUE(bytes.empty());
}

// The wrappers refuse 12345 as a code page, and the refusal clears the old destination rather than
// leaving it as it was.
TEST(ConversionService, RefusalEmptiesTheDestination) {
  ByteString bytes("x", 932);
  EXPECT_FALSE(ConvertString(932, 12345, ByteString("a", 932), bytes));
  EXPECT_TRUE(bytes.empty());
  WideString wide = u"x";
  EXPECT_FALSE(ConvertMultiByteToUnicode(12345, ByteString("a", 932), wide));
  EXPECT_TRUE(wide.empty());
}

// TrimNullTerm removes every zero at the end, however many there are. Zeros inside or at the front
// stay, and an array of only zeros ends empty.
TEST(TrimNullTerm, RemovesOnlyTrailingZeros) {
  struct Case {
    TBytes in, out;
  } const cases[] = {
      {{0x41, 0, 0x42, 0}, {0x41, 0, 0x42}},
      {{0, 0}, {}},
      {{}, {}},
      {{0, 0x41}, {0, 0x41}},
  };
  for (const Case& c : cases) {
    TBytes s = c.in;
    TrimNullTerm(s);
    EXPECT_EQ(s, c.out);
  }
  WideString wide(u"A\0\0", 3);
  TrimNullTerm(wide);
  EXPECT_EQ(wide, u"A");
  WideString leading(u"\0A", 2);
  TrimNullTerm(leading);
  EXPECT_EQ(leading, WideString(u"\0A", 2));
  UCS4String points = {0x1F600, 0, 0};  // a U+0000 before the terminator goes too
  TrimNullTerm(points);
  EXPECT_EQ(points, (UCS4String{0x1F600}));
}

// TuBytesOf appends a terminator as wide as one unit: one zero byte after a ByteString, two after
// a UnicodeString. UTF-16 units come out low byte first, so U+3042 becomes 42 30.
TEST(ByteViews, BytesOfEndInZerosAndStringOfStopsAtTheFirst) {
  EXPECT_EQ(TuBytesOf(ByteString()), (TBytes{0}));
  EXPECT_EQ(TuAnsiBytesOf(ByteString("\x82\xA0", 932)), (TBytes{0x82, 0xA0, 0}));
  EXPECT_EQ(TuBytesOf(UnicodeString()), (TBytes{0, 0}));
  EXPECT_EQ(TuBytesOf(UnicodeString(u"\u3042")), (TBytes{0x42, 0x30, 0, 0}));
  EXPECT_EQ(TuWideBytesOf(u"\U0001F600"), (TBytes{0x3D, 0xD8, 0x00, 0xDE, 0, 0}));

  // TuStringOf reads up to the first zero unit of the destination's width. As UTF-16 these bytes
  // are A, B and then a zero unit. As single bytes the second byte is already zero, so only A
  // remains, tagged with the process default.
  const TBytes bytes = {0x41, 0, 0x42, 0, 0, 0};
  UnicodeString wide;
  TuStringOf(bytes, wide);
  EXPECT_EQ(wide, u"AB");
  ByteString narrow("old", 1252);
  TuStringOf(bytes, narrow);
  EXPECT_EQ(narrow, ByteString("A", static_cast<std::uint16_t>(TuProcessDefaultCodePage())));

  EXPECT_EQ(TuWideStringOf({}), u"");
  EXPECT_TRUE(TuAnsiStringOf({}).empty());
  // Arrays without a terminator are read to their end; half a unit is dropped.
  EXPECT_EQ(TuAnsiStringOf({0x61, 0x62}).bytes(), "ab");
  // Three bytes give one whole UTF-16 unit, 0x0061, plus half of another; the half is dropped.
  EXPECT_EQ(TuWideStringOf({0x61, 0x00, 0x62}), u"a");
}

TEST(ByteViews, RoundTripsUpToTheFirstZero) {
  for (const UnicodeString& s : {UnicodeString(u"a\u3042\U0001F600"), UnicodeString(u"\u0100")}) {
    EXPECT_EQ(TuWideStringOf(TuWideBytesOf(s)), s);
  }
  // The inner U+0000 ends the round trip, so cd is lost.
  EXPECT_EQ(TuWideStringOf(TuBytesOf(UnicodeString(u"ab\0cd", 5))), u"ab");
  const ByteString tagged("\x82\xA0", 932);
  EXPECT_EQ(TuAnsiStringOf(TuBytesOf(tagged)).bytes(), tagged.bytes());
  // The 932 tag does not survive the byte view; the string read back carries the process default.
  EXPECT_EQ(TuAnsiStringOf(TuBytesOf(tagged)).tag(), TuProcessDefaultCodePage());
}

}  // namespace
