/*
 * Checks the six mapping-fix routines, which rewrite single UTF-16 units between Unicode and the
 * CP932, JIS X 0208 and JIS X 0213 forms. Hand-written cases pin exact outputs, including
 * surrogates and U+0000. Random and positioned texts then compare each library routine with its
 * reference twin under each screen of the parameterised suite. kFixes lets every loop cover all
 * six pairs. A last test checks that the view forms, writing into a caller's string, agree with
 * the forms that return a fresh string.
 */
#include "textunits/mapping_fix.h"

#include <gtest/gtest.h>

#include <string>

#include "textunits/support/random_text.h"
#include "textunits/support/unicode_reference.h"
#include "textunits/unit_screen.h"
#include "textunits/support/screens.h"

namespace {

// Runs the comparisons once with the screen the processor picks and, where
// that is the AVX2 one, once more with the baseline screen.
class MappingFixScreens : public testing_support::BothScreens {};
QUORNEL_BOTH_SCREENS(MappingFixScreens);

using Routine = WideString (*)(const WideString&);

// Pairs the routine under test with the reference routine whose output counts as correct; name
// labels assertion failures.
struct Fix {
  const char* name;
  Routine library;
  Routine reference;
};

// The three directions' pairs (CP932, JIS X 0208, JIS X 0213), each listed both ways.
const Fix kFixes[] = {
    {"UnicodeToCP932", TuMappingFix_UnicodeToCP932, reference::MappingFix_UnicodeToCP932},
    {"CP932ToUnicode", TuMappingFix_CP932ToUnicode, reference::MappingFix_CP932ToUnicode},
    {"JISX0208ToUnicode", TuMappingFix_JISX0208ToUnicode, reference::MappingFix_JISX0208ToUnicode},
    {"UnicodeToJISX0208", TuMappingFix_UnicodeToJISX0208, reference::MappingFix_UnicodeToJISX0208},
    {"JISX0213ToJISX0208", TuMappingFix_JISX0213ToJISX0208,
     reference::MappingFix_JISX0213ToJISX0208},
    {"JISX0208ToJISX0213", TuMappingFix_JISX0208ToJISX0213,
     reference::MappingFix_JISX0208ToJISX0213},
};

// One hand-checked call; why is streamed into the failure message.
struct Case {
  Routine routine;
  std::u16string text;
  std::u16string expected;
  const char* why;
};

TEST(MappingFix, Cases) {
  // Built with an explicit length of 2, because constructing from the bare literal would stop at
  // the embedded U+0000 and give an empty string.
  const std::u16string nullThenA(u"\0A", 2);
  // The U+0000 rows show the split: CP932ToUnicode keeps a leading U+0000 as an ordinary unit,
  // while the chained fix empties the text. So u"\xDC00\0A" through UnicodeToCP932 first loses the
  // lone trail, leaves U+0000 in front, and ends as u"".
  const Case cases[] = {
      {TuMappingFix_UnicodeToCP932, u"\x2013\x2212\xFE63", u"-\xFF0D\xFF0D",
       "dashes and minus signs"},
      {TuMappingFix_UnicodeToCP932, u"\x2014\x203E", u"\x2015\xFFE3",
       "EM DASH and OVERLINE as CP932 decodes them"},
      {TuMappingFix_UnicodeToCP932, u"\x525D\x5861\x9830", u"\x5265\x586B\x982C",
       "JIS X 0213 kanji, through the chained fix"},
      {TuMappingFix_UnicodeToCP932, u"\xD842\xDF9F", u"\x53F1",
       "the supplementary kanji, through the chained fix"},
      {TuMappingFix_UnicodeToCP932, u"\xD800", u"",
       "a lone surrogate is dropped by the chained fix"},
      {TuMappingFix_UnicodeToCP932, u"\xD83D\xDE00\xDC00", u"\xD83D\xDE00",
       "other pairs stay, the lone trail goes"},
      {TuMappingFix_UnicodeToCP932, u"\xFF5E\x2225", u"\xFF5E\x2225",
       "JIS X 0208 pairs are not CP932's"},
      {TuMappingFix_UnicodeToCP932, std::u16string(u"A\0B", 3), std::u16string(u"A\0B", 3),
       "an inner U+0000 stays"},
      {TuMappingFix_UnicodeToCP932, u"\xDC00" + nullThenA, u"",
       "U+0000 is the first code point left"},

      {TuMappingFix_CP932ToUnicode, u"\x2015\xFFE3", u"\x2014\x203E", "both pairs"},
      {TuMappingFix_CP932ToUnicode, u"\xFF0D\x2014", u"\xFF0D\x2014",
       "not the other direction, not the minus sign"},
      {TuMappingFix_CP932ToUnicode, u"\xD800", u"\xD800", "units are kept, surrogates too"},
      {TuMappingFix_CP932ToUnicode, nullThenA, nullThenA, "a leading U+0000 is just a unit"},
      {TuMappingFix_CP932ToUnicode, u"\x525D", u"\x525D", "no chained fix"},

      {TuMappingFix_JISX0208ToUnicode, u"\x00A2\x00A3\x00AC", u"\xFFE0\xFFE1\xFFE2",
       "Latin-1 signs to full width"},
      {TuMappingFix_JISX0208ToUnicode, u"\x2014\x2016\x203E\x2212\x301C",
       u"\x2015\x2225\xFFE3\xFF0D\xFF5E", "the rest of the table"},
      {TuMappingFix_JISX0208ToUnicode, u"\x2015\xFF0D\xD800", u"\x2015\xFF0D\xD800",
       "its own targets and surrogates stay"},

      {TuMappingFix_UnicodeToJISX0208, u"\xFFE0\xFFE1\xFFE2\xFF5E", u"\x00A2\x00A3\x00AC\x301C",
       "full width back to JIS X 0208"},
      {TuMappingFix_UnicodeToJISX0208, u"\xFE58\xFE63\xFF0D\x2225", u"\x2212\x2212\x2212\x2016",
       "to MINUS SIGN, PARALLEL TO back"},
      {TuMappingFix_UnicodeToJISX0208, u"\x2014\x203E\x2015", u"\x2015\xFFE3\x2015",
       "EM DASH goes the same way as from JIS X 0208"},
      {TuMappingFix_UnicodeToJISX0208, u"\x2011\x2012\x5861\xD842\xDF9F", u"--\x586B\x53F1",
       "hyphens, then the chained fix"},
      {TuMappingFix_UnicodeToJISX0208, u"\xD800", u"",
       "a lone surrogate is dropped by the chained fix"},

      {TuMappingFix_JISX0213ToJISX0208, u"\xD842\xDF9F", u"\x53F1", "the pair becomes one unit"},
      {TuMappingFix_JISX0213ToJISX0208, nullThenA, u"", "a leading U+0000 empties the text"},
      {TuMappingFix_JISX0213ToJISX0208, u"\xD842", u"", "half the pair alone is dropped"},
      {TuMappingFix_JISX0213ToJISX0208, u"\xDF9F\xD842", u"", "the halves in the wrong order"},
      {TuMappingFix_JISX0213ToJISX0208, u"\x5265\x2014", u"\x5265\x2014",
       "targets and unit-table sources stay"},

      {TuMappingFix_JISX0208ToJISX0213, u"\x53F1", u"\xD842\xDF9F", "one unit becomes a pair"},
      {TuMappingFix_JISX0208ToJISX0213, u"\x5265\x586B\x982C\x53F1\x53F1",
       u"\x525D\x5861\x9830\xD842\xDF9F\xD842\xDF9F", "every row"},
      {TuMappingFix_JISX0208ToJISX0213, u"\xD800\x53F1", u"\xD842\xDF9F",
       "lone surrogate dropped, the text still grows"},
  };
  // EXPECT rather than ASSERT, so every failing case is reported, each with its why.
  for (const auto& c : cases) EXPECT_EQ(c.routine(c.text), c.expected) << c.why;
}

TEST(MappingFix, TextWithoutSourcesComesBackUnchanged) {
  std::u16string text;
  // Nine copies make a long text in which no unit is in kTableUnits, so every routine must return
  // it unchanged.
  for (int i = 0; i < 9; ++i) text += u"日本語の文章、カタカナとASCII text 123。「括弧」";
  for (const Fix& fix : kFixes) {
    // Empty input must give empty output, not fail.
    EXPECT_EQ(fix.library(u""), u"") << fix.name;
    EXPECT_EQ(fix.library(text), text) << fix.name;
  }
}

// Every source and target of every table, so each routine meets the others'
// units as well as its own.
constexpr char16_t kTableUnits[] = {0x002D, 0x00A2, 0x00A3, 0x00AC, 0x2011, 0x2012, 0x2013, 0x2014,
                                    0x2015, 0x2016, 0x203E, 0x2212, 0x2225, 0x301C, 0x525D, 0x5265,
                                    0x53F1, 0x5861, 0x586B, 0x9830, 0x982C, 0xFE58, 0xFE63, 0xFF0D,
                                    0xFF5E, 0xFFE0, 0xFFE1, 0xFFE2, 0xFFE3};

// Texts are built from kTableUnits at each of the interesting lengths, 30 per length. ASSERT stops
// at the first disagreement and reports the routine and length.
TEST_P(MappingFixScreens, MatchesReferenceOnRandomText) {
  testing_support::RandomText random(4);
  for (const std::size_t length : testing_support::kInterestingLengths) {
    for (int round = 0; round < 30; ++round) {
      const std::u16string text = random.Make(length, kTableUnits);
      for (const Fix& fix : kFixes) {
        ASSERT_EQ(fix.library(text), fix.reference(text)) << fix.name << ", length " << length;
      }
    }
  }
}

// Long stretches with no source, then one source or surrogate at every offset
// around the block edges: the walk must switch between copying whole blocks
// and unit by unit without losing or repeating a unit.
TEST_P(MappingFixScreens, MatchesReferenceWithOneSpecialUnitAtEachPosition) {
  // A unit-table source, the kanji that becomes a surrogate pair, both halves of that pair, a JIS
  // X 0213 kanji and a full-width sign.
  for (const char16_t special :
       {u'\x2014', u'\x53F1', u'\xD842', u'\xDF9F', u'\x9830', u'\xFFE3'}) {
    // Every offset from 0 to 139, then every 61st (140, 201, 262, …), so the early block edges are
    // covered unit by unit and the rest sparsely.
    for (std::size_t at = 0; at < 2200; at += (at < 140 ? 1 : 61)) {
      // U+3042 is in none of the tables, so only the special unit can change the output.
      std::u16string text(2200, u'\x3042');
      text[at] = special;
      // The high surrogate gets its low half behind it, so the whole pair is tested; the bound
      // check keeps the write inside the text.
      if (at + 1 < text.size() && special == u'\xD842') text[at + 1] = u'\xDF9F';
      for (const Fix& fix : kFixes) {
        ASSERT_EQ(fix.library(text), fix.reference(text)) << fix.name << ", at " << at;
      }
    }
  }
}

}  // namespace

namespace {

// The view forms write into a string a caller keeps from run to run; what it
// held before, longer or shorter, must not show through.
TEST(MappingFixInto, AReusedStringGivesWhatAFreshOneGives) {
  using Into = void (*)(std::u16string_view, WideString&);
  using Fresh = WideString (*)(const WideString&);
  // Each view form is paired with the fresh-string form of the same mapping, whose result is the
  // expected one.
  const std::pair<Into, Fresh> routines[] = {
      {textunits::MappingFixCP932ToUnicode, TuMappingFix_CP932ToUnicode},
      {textunits::MappingFixJISX0208ToUnicode, TuMappingFix_JISX0208ToUnicode},
      {textunits::MappingFixUnicodeToCP932, TuMappingFix_UnicodeToCP932},
      {textunits::MappingFixUnicodeToJISX0208, TuMappingFix_UnicodeToJISX0208},
      {textunits::MappingFixJISX0213ToJISX0208, TuMappingFix_JISX0213ToJISX0208},
      {textunits::MappingFixJISX0208ToJISX0213, TuMappingFix_JISX0208ToJISX0213},
  };
  // Empty text, a mix with a lone high surrogate, a supplementary character, and 100 units that
  // JISX0208ToJISX0213 grows to 200. A lone trail is included too, which some routines drop
  // entirely.
  const WideString texts[] = {u"", u"\u2015\u2014\u53F1\u525D\xD800 abc", u"\U00020B9F\u301C",
                              WideString(100, u'\u53F1'), u"\xDC00"};
  for (const auto& [into, fresh] : routines) {
    // The previous contents are empty, longer than most results (300) and shorter than most (3).
    for (const WideString& before : {WideString(), WideString(300, u'#'), WideString(3, u'#')}) {
      for (const WideString& text : texts) {
        // out starts as a copy of the stale contents, so any leftover unit would make it differ
        // from the fresh result.
        WideString out = before;
        into(text, out);
        EXPECT_EQ(out, fresh(text));
      }
    }
  }
}

}  // namespace
