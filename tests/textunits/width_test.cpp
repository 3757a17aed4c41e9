// Full-width tests and display widths.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "textunits/TextUnits.h"
#include "textunits/support/element_reference.h"
#include "textunits/support/random_text.h"
#include "textunits/unit_screen.h"
#include "textunits/width_screen.h"
#include "textunits/support/screens.h"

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

// The string width counts a unit inside the screen's ranges without the
// table; each such unit must have the class the screen assumes, in both
// readings of ambiguous characters, and U+0000 and the surrogates, which the
// walk must see one by one, must stay out.
TEST(StringWidth, ScreenRangesAgreeWithTheTable) {
  using textunits::detail::kSurelyFull;
  using textunits::detail::kSurelyHalf;
  using textunits::detail::UnitRange;
  const auto holdsNoSpecialUnit = [](UnitRange r) {
    return r.lo <= r.hi && r.lo != 0 && (r.hi < 0xD800 || r.lo > 0xDFFF);
  };
  for (const UnitRange r : kSurelyFull) {
    ASSERT_TRUE(holdsNoSpecialUnit(r)) << std::hex << +r.lo << ".." << +r.hi;
    for (std::uint32_t c = r.lo; c <= r.hi; ++c) {
      const TEastAsianWidth w = TuEastAsianWidth(c);
      ASSERT_TRUE(w == eawFullwidth || w == eawWide) << std::hex << "U+" << c << " class " << +w;
    }
  }
  for (const UnitRange r : kSurelyHalf) {
    ASSERT_TRUE(holdsNoSpecialUnit(r)) << std::hex << +r.lo << ".." << +r.hi;
    for (std::uint32_t c = r.lo; c <= r.hi; ++c) {
      const TEastAsianWidth w = TuEastAsianWidth(c);
      ASSERT_TRUE(w == eawNeutral || w == eawNarrow || w == eawHalfwidth)
          << std::hex << "U+" << c << " class " << +w;
    }
  }
}

// Runs the width walk once with the screen the processor picks and, where
// that is the AVX2 one, once more with the baseline screen.
class StringWidthScreens : public testing_support::BothScreens {};
QUORNEL_BOTH_SCREENS(StringWidthScreens);

// Every unit that is neither a surrogate nor U+0000, filling a whole block
// (the vector screen) and one more unit (the short last block), against the
// table's answer for the code point: whatever the screen does with a unit,
// in range or not, the count comes out the same.
TEST_P(StringWidthScreens, EveryUnitAgreesWithTheTable) {
  for (std::uint32_t u = 1; u <= 0xFFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const std::u16string s(33, static_cast<char16_t>(u));
    for (const bool amb : {false, true}) {
      ASSERT_EQ(TuStringWidth(s, amb), 33 * (TuIsFullWidth(u, amb) ? 2 : 1))
          << std::hex << "U+" << u << (amb ? ", ambiguous full" : ", ambiguous half");
    }
  }
}

// One disturbance planted at every position of a text the screen places
// whole, so that it lands at each place in a block, across the block
// boundaries and in the short last block.
TEST_P(StringWidthScreens, PlantedUnitsAtEveryPosition) {
  struct Row {
    std::u16string planted;
    const char* why;
  };
  const Row rows[] = {
      {u"\x00A7", "ambiguous: counted by the table, in both readings"},
      {u"\x00A1", "the first unit past the half-width range"},
      {u"\x303F\x3040\x3097\x3098", "the gaps between the kana ranges are N"},
      {u"\x9FC4\x4DFF\xFF61\xFFE0", "just past the ideographs; Yijing; half-width katakana; F"},
      {u"\xD842\xDF9F", "a pair: one column, one full-width code point"},
      {u"\xD83D\xDE00\xD840", "a pair, then a lone lead"},
      {u"\xD800", "a lone lead: a column without a code point"},
      {u"\xDC00", "a lone trail: neither"},
      {u"\xDC00\xD800", "a trail before a lead is no pair"},
      {std::u16string(1, u'\0'), "the count stops at the zero unit"},
      {std::u16string(u"\xD800\0", 2), "a lone lead before the zero: the zero is a code point"},
      {std::u16string(u"\xD800\xD801\xDBFF\0\xD842\xDF9F", 6),
       "three lone leads: the zero and the code points after it count"},
      {std::u16string(u"\xD800\0\xDC00\xD800\0", 5), "past the zero, lone surrogates are skipped"},
  };
  // Kana, kanji, ASCII, line feeds and full-width forms: all in range.
  std::u16string base;
  for (std::size_t k = 0; base.size() < 100; ++k) {
    static constexpr char16_t kClean[] = {0x3042, 0x6F22, u'a', 0x30AB, u'\n', 0xFF08,
                                          0x3001, 0x9FC3, u' ', 0x3000, 0x00A0};
    base.push_back(kClean[k % std::size(kClean)]);
  }
  for (const Row& r : rows) {
    for (std::size_t at = 0; at + r.planted.size() <= base.size(); ++at) {
      std::u16string s = base;
      s.replace(at, r.planted.size(), r.planted);
      for (const bool amb : {false, true}) {
        ASSERT_EQ(TuStringWidth(s, amb), reference::StringWidth(s, amb))
            << r.why << ", at " << at << (amb ? ", ambiguous full" : ", ambiguous half");
      }
    }
  }
}

// Longer texts than the composition test above: mostly clean runs, with
// short stretches of the random units (surrogates, zeros, marks) in them.
TEST_P(StringWidthScreens, RandomTextsAsComposed) {
  testing_support::RandomText rng(17);
  for (const std::size_t length : testing_support::kInterestingLengths) {
    if (length > 600) continue;  // the composition is quadratic
    for (int round = 0; round < 20; ++round) {
      std::u16string s;
      while (s.size() < length) {
        if (rng.Below(8) == 0) {
          s += rng.MakeUnits(1 + rng.Below(4));
        } else {
          s += static_cast<char16_t>(rng.Below(2) ? 0x3041 + rng.Below(0x56)
                                                  : 0x4E00 + rng.Below(0x5000));
        }
      }
      s.resize(length);
      for (const bool amb : {false, true}) {
        ASSERT_EQ(TuStringWidth(s, amb), reference::StringWidth(s, amb)) << length << " " << round;
      }
    }
  }
}

}  // namespace
