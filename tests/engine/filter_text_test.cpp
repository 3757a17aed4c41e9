// Whole texts through a filter, the filters by name, and the look-alikes
// the filters propose for a character a code page lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/codec/text_convert.h"
#include "engine/filters/filter_text.h"
#include "engine/filters/lookalikes.h"
#include "engine/filters/plugin_host.h"
#include "engine/loaded_plugin.h"
#include "platform/unicode_properties.h"

namespace quornel::engine {
namespace {

// Something for each of filters 0-8: look-alikes both ways, JIS X 0213
// kanji, half-width and decomposed kana, marks to compose.
const std::u16string kLine =
    u"abc\u301C\uFF5E\u2014\u2015\u2212\uFF0D\u00A2\u2016 \u525D\u5265\U00020B9F\u9AD9 "
    u"\uFF76\uFF9E\uFF8A\uFF9F\u304B\u3099\u304C e\u0301\u00E9 \uAC00\u1100\u1161 \U0001F600\u2460\n";

class FilterTextTest : public quornel::testing::LoadedPluginTest {
 protected:

  // What one plug-in call makes of `text` (no U+0000 in it).
  static std::u16string Execute(int filter, const std::u16string& text) {
    const char16_t* result = plugin_->Execute(filter, text.c_str());
    EXPECT_EQ(plugin_->TakeFilterFailures(), 0u);
    return result == nullptr ? std::u16string() : std::u16string(result);
  }

  static std::u16string Filtered(int filter, std::u16string_view text) {
    std::u16string out;
    std::string error;
    EXPECT_TRUE(FilterText(*plugin_, filter, text, out, error)) << error;
    return out;
  }

};


TEST(FindFilter, IndexesAndShortNames) {
  for (int i = 0; i < static_cast<int>(kFilterCount); ++i) {
    EXPECT_EQ(FindFilter(std::to_string(i)), i);
    EXPECT_EQ(FindFilter(kShortNames[i]), i);
  }
  EXPECT_EQ(FindFilter("nfc"), 6);
  for (const char* unknown : {"", "10", "-1", "07", " 6", "nfkc", "cp932 "}) {
    EXPECT_EQ(FindFilter(unknown), std::nullopt) << '"' << unknown << '"';
  }
}

TEST_F(FilterTextTest, SmallTextIsOnePluginCall) {
  // Besides the line: texts that open with a mark, marks to reorder, jamo
  // to join, a singleton, a pair that decomposes, lone surrogates.
  const std::u16string texts[] = {
      kLine,
      u"\u0301a\u3099",
      u"a\u0323\u0302 \u0041\u030A\u0327",
      u"\u1100\u1161\u11A8 \uAC00\u11A8",
      u"\u212B\u2126\uFB01",
      u"\U0001D15E\U0001D160",
      u"a\xD800\u0301 \xDC00\u3099",
  };
  for (int filter = 0; filter < 9; ++filter) {
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(::testing::Message() << kShortNames[filter] << " text " << (&text - texts));
      EXPECT_EQ(Filtered(filter, text), Execute(filter, text));
    }
  }
  // A concrete case, so the comparison is with something known.
  EXPECT_EQ(Filtered(6, u"\u304B\u3099 e\u0301"), u"\u304C \u00E9");
}

TEST_F(FilterTextTest, AppendsAndLeavesEmptyTextAlone) {
  std::u16string out = u"before";
  std::string error;
  ASSERT_TRUE(FilterText(*plugin_, 0, u"", out, error)) << error;
  EXPECT_EQ(out, u"before");
  ASSERT_TRUE(FilterText(*plugin_, 0, u"\u2014", out, error)) << error;
  EXPECT_EQ(out, u"before\u2015");
}

// Texts several pieces long: lines of varied lengths, so that piece ends
// fall in different places of a line, give what each line gives alone; one
// line longer than a piece (cut inside, where no filter looks across) gives
// what one call on it gives.
TEST_F(FilterTextTest, LongTextsGiveWhatTheirLinesGive) {
  std::vector<std::u16string> lines;
  std::size_t units = 0;
  for (std::size_t i = 0; units < 3 * 65536 + 100; ++i) {
    std::u16string line = std::u16string(i % 11, u'x') + kLine;
    units += line.size();
    lines.push_back(std::move(line));
  }
  std::u16string many, oneLine;
  for (const auto& line : lines) {
    many += line;
    oneLine += line.substr(0, line.size() - 1) + u' ';
  }
  for (int filter = 0; filter < 9; ++filter) {
    SCOPED_TRACE(kShortNames[filter]);
    std::u16string expected;
    for (const auto& line : lines) expected += Execute(filter, line);
    EXPECT_TRUE(Filtered(filter, many) == expected) << "the lines differ";
    EXPECT_TRUE(Filtered(filter, oneLine) == Execute(filter, oneLine)) << "the long line differs";
  }
}

// The screen, which passes eight units at once through the ranges it
// learns from a long text, stops at exactly the units that a walk one unit
// at a time stops at: every BMP unit, in order, backwards and shuffled,
// each among units that pass (where the vector loop would take it along).
TEST(TextFilterScreen, StopsWhereAWalkUnitByUnitStops) {
  std::vector<char16_t> units;
  for (char32_t c = 0x20; c <= 0xFFFF; ++c) units.push_back(static_cast<char16_t>(c));
  std::vector<char16_t> shuffled = units;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(29));
  const std::vector<char16_t> orders[] = {units, std::vector<char16_t>(units.rbegin(), units.rend()), shuffled};
  for (int filter : {6, 7}) {
    const auto form = filter == 6 ? platform::NormalForm::kC : platform::NormalForm::kD;
    for (const std::vector<char16_t>& order : orders) {
      SCOPED_TRACE(::testing::Message() << kShortNames[filter] << " order " << (&order - orders));
      std::u16string text;
      for (const char16_t u : order) {
        text.push_back(u);
        text.append(7, u'\u6F22');
      }
      std::size_t differing = 0;
      for (std::size_t at = 0; at < text.size();) {
        std::size_t expected = at;
        while (expected < text.size()) {
          const char16_t u = text[expected];
          const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
          if (surrogate || !platform::HasBoundaryBefore(form, u) || !platform::QuickCheckYes(form, u) ||
              !platform::IsStarter(u)) {
            break;
          }
          ++expected;
        }
        const std::size_t hit = TextFilter::NextHit(filter, text, at);
        if (hit != expected && ++differing <= 5) ADD_FAILURE() << "from " << at << ": " << hit << ", not " << expected;
        at = expected + 1;
      }
      EXPECT_EQ(differing, 0u);
    }
  }
}

// A text cut where LastCut says gives, part by part, what it gives whole;
// it is cut before a unit that stays and joins nothing before it.
TEST_F(FilterTextTest, TextsCutWhereLastCutSaysGiveTheSame) {
  const std::u16string texts[] = {
      kLine,
      u"\u304B\u3099\u3099\u304B\u3099",  // a mark after the last starter
      u"e\u0301\u0323a\u0323\u0301",      // marks to reorder at the end
      u"\u1100\u1161\u11A8\u1100\u1161",  // jamo joining the syllable before
      u"a\U0001D15E\U0001D165",           // pairs that decompose and compose
      u"x\xD800\u0301\xDC00",             // lone surrogates, never a cut
  };
  for (int filter : {6, 7}) {
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(::testing::Message() << kShortNames[filter] << " text " << (&text - texts));
      for (std::size_t end = 1; end <= text.size(); ++end) {
        const std::u16string_view piece = std::u16string_view(text).substr(0, end);
        const std::size_t cut = TextFilter::LastCut(filter, piece);
        if (cut == 0) continue;
        ASSERT_LT(cut, end);
        EXPECT_EQ(Filtered(filter, piece.substr(0, cut)) + Filtered(filter, text.substr(cut)), Filtered(filter, text))
            << "cut at " << cut;
      }
    }
  }
  // Where a cut falls: before the starter that the marks follow, never
  // before the first unit, nowhere in marks alone, nowhere for filter 0.
  EXPECT_EQ(TextFilter::LastCut(6, u"ab\u0301\u0302"), 1u);
  EXPECT_EQ(TextFilter::LastCut(7, u"\u304Ca"), 1u);  // が decomposes under NFD, a stays
  EXPECT_EQ(TextFilter::LastCut(7, u"a\u304C"), 0u);
  EXPECT_EQ(TextFilter::LastCut(6, u"\u0301\u0302\u3099"), 0u);
  EXPECT_EQ(TextFilter::LastCut(6, u"a"), 0u);
  EXPECT_EQ(TextFilter::LastCut(0, u"abc"), 0u);
}

// U+0000 stays, and the text on each side is filtered as a text of its own:
// nothing is composed across it.
TEST_F(FilterTextTest, ZeroUnitsStayAndDivide) {
  using namespace std::string_literals;
  EXPECT_EQ(Filtered(6, u"\u304B\u3099\0\u304B\u3099"s), u"\u304C\0\u304C"s);
  EXPECT_EQ(Filtered(0, u"\0\0\u2014\0"s), u"\0\0\u2015\0"s);
  // A mark right after U+0000 is filtered on its own.
  EXPECT_EQ(Filtered(6, u"a\0\u0301"s), u"a\0\u0301"s);
  EXPECT_EQ(Filtered(7, u"a\0\u0301\u00E9"s), u"a\0\u0301e\u0301"s);
  const std::u16string text = u"\u304B\0"s + kLine + u"\0\0\u3099"s + kLine;
  for (int filter = 0; filter < 9; ++filter) {
    SCOPED_TRACE(kShortNames[filter]);
    const std::u16string expected = Execute(filter, u"\u304B") + u'\0' + Execute(filter, kLine) + u'\0' + u'\0' +
                                    Execute(filter, u"\u3099" + kLine);
    EXPECT_EQ(Filtered(filter, text), expected);
  }
}

TEST_F(FilterTextTest, LookalikesTowardEachSide) {
  struct Row {
    std::u16string character;
    std::vector<std::u16string> towardCp932;
    std::vector<std::u16string> towardJis;
  };
  const Row rows[] = {
      {u"\u301C", {u"\uFF5E"}, {}},          // 〜: CP932 has ～ in its place; JIS X 0208 has it
      {u"\uFF5E", {}, {u"\u301C"}},
      {u"\u2014", {u"\u2015"}, {u"\u2015"}},  // —: filter 0 either way
      {u"\u525D", {u"\u5265"}, {u"\u5265"}},  // 剝 → 剥 (JIS X 0213 to 0208)
      {u"\U00020B9F", {u"\u53F1"}, {u"\u53F1"}},
      {u"a", {}, {}},
      {u"\u3042", {}, {}},
  };
  Lookalikes lookalikes(*plugin_);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "row " << (&row - rows));
    // Both sides of one character, each twice: what was learnt for one
    // side is not the other's.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(lookalikes.For(row.character, Lookalikes::kTowardCp932), row.towardCp932);
      EXPECT_EQ(lookalikes.For(row.character, Lookalikes::kTowardJis), row.towardJis);
    }
  }

  // What the encoder writes with them, toward CP932.
  TextEncoder encoder({Encoding::CodePage, 932}, EncodeErrors::kLookalike,
                      [&](std::u16string_view c) { return lookalikes.For(c, Lookalikes::kTowardCp932); });
  std::string bytes;
  CodecFault fault;
  ASSERT_TRUE(encoder.Encode(u"\u2014\u525D\u301C", true, bytes, fault)) << fault.reason;
  EXPECT_EQ(bytes, "\x81\x5C\x94\x8D\x81\x60");
}

}  // namespace
}  // namespace quornel::engine
