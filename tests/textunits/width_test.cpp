// Full-width tests and display widths.
#include <gtest/gtest.h>

#include <string_view>

#include "textunits/TextUnits.h"
#include "textunits/support/element_reference.h"
#include "textunits/support/random_text.h"

using namespace std::string_view_literals;

namespace {

TEST(IsFullWidth, CodePoints) {
  struct Row {
    std::uint32_t c;
    bool ifAmbiguousHalf, ifAmbiguousFull;
  };
  const Row rows[] = {
      {0x3042, true, true},   {0x0041, false, false}, {0xFF71, false, false},
      {0x00A7, false, true},  {0x3000, true, true},   {0x20000, true, true},
      {0xE000, false, true},  {0x0000, false, false}, {0x110000, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TuIsFullWidth(r.c, false), r.ifAmbiguousHalf) << std::hex << r.c;
    EXPECT_EQ(TuIsFullWidth(r.c, true), r.ifAmbiguousFull) << std::hex << r.c;
    EXPECT_EQ(TuIsFullWidth(r.c), r.ifAmbiguousFull) << "ambiguous counts full by default";
  }
}

TEST(IsFullWidth, Utf16ByCodePointNumber) {
  const std::u16string s = u"a\x3042";
  EXPECT_FALSE(TuIsFullWidth(s, 1));
  EXPECT_TRUE(TuIsFullWidth(s, 2));
  EXPECT_FALSE(TuIsFullWidth(s, 0));
  EXPECT_FALSE(TuIsFullWidth(s, 3));
  const std::u16string pair = u"\xD842\xDF9F" u"a";
  EXPECT_TRUE(TuIsFullWidth(pair, 1)) << "a pair is one code point";
  EXPECT_FALSE(TuIsFullWidth(pair, 2));
  EXPECT_TRUE(TuIsFullWidth(u"\xD800\x3042", 1)) << "a lone surrogate is no code point";
}

TEST(IsFullWidth, ByteStrings) {
  const ByteString sjis("\x61\x82\xA0"sv, 932);
  EXPECT_FALSE(TuIsFullWidth(sjis, 1));
  EXPECT_TRUE(TuIsFullWidth(sjis, 2));
  for (const std::int32_t outside : {3, 0, -1}) EXPECT_FALSE(TuIsFullWidth(sjis, outside));
  EXPECT_TRUE(TuIsFullWidth(ByteString("\x81\x98"sv, 932), 1, false, 0)) << "§ is double-byte here";
  EXPECT_FALSE(TuIsFullWidth(ByteString("\xB1"sv, 932), 1, true, 0)) << "half-width katakana";
  EXPECT_FALSE(TuIsFullWidth(ByteString("\x82\xA0"sv, 932), 1, true, 1252)) << "the argument wins";
  EXPECT_TRUE(TuIsFullWidth(ByteString("\xE3\x81\x82"sv, 1252), 1, false, 65001));
  EXPECT_FALSE(TuIsFullWidth(ByteString("\xC2\xA7"sv, 65001), 1, false, 0));
  EXPECT_TRUE(TuIsFullWidth(ByteString("\xC2\xA7"sv, 65001), 1, true, 0));
  EXPECT_TRUE(TuIsFullWidth(ByteString("a\xE3\x81\x82"sv, 65001), 2)) << "UTF-8 counts code points";
}

TEST(StringWidth, Columns) {
  struct Row {
    std::u16string s;
    bool ambiguousIsFull;
    std::int32_t expected;
    const char* why;
  };
  const Row rows[] = {
      {u"a\x3042", false, 3, ""},
      {u"\xD842\xDF9F" u"a", false, 3, "a supplementary ideograph"},
      {u"\x00A7\x00A7", true, 4, "ambiguous as full"},
      {u"\x00A7\x00A7", false, 2, "ambiguous as half"},
      {u"", false, 0, ""},
      {std::u16string(u"\xD800\xD800\0\x3042", 4), false, 3,
       "two characters before the zero unit; the second code point is あ"},
      {std::u16string(u"\x3042\0\x3042", 3), false, 2, "stops at the zero unit"},
  };
  for (const Row& r : rows) EXPECT_EQ(TuStringWidth(r.s, r.ambiguousIsFull), r.expected) << r.why;
}

TEST(StringWidth, AsComposedFromTheCharacterTests) {
  testing_support::RandomText rng(5);
  for (int round = 0; round < 300; ++round) {
    const std::u16string s = rng.MakeUnits(rng.Below(40));
    for (const bool amb : {false, true}) {
      ASSERT_EQ(TuStringWidth(s, amb), reference::StringWidth(s, amb)) << round;
      for (std::int32_t i = -1; i <= static_cast<std::int32_t>(s.size()) + 1; ++i)
        ASSERT_EQ(TuIsFullWidth(s, i, amb), reference::IsFullWidth(s, i, amb)) << round << " " << i;
    }
  }
}

}  // namespace
