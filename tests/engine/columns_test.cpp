// Columns in an East Asian layout, and the longest start of a text that
// fits a number of them. Widths by Unicode's East Asian Width: W, F and A
// (ambiguous) take two columns, the rest one.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/columns.h"

namespace quornel::engine {
namespace {

using namespace std::string_literals;

TEST(Columns, AmbiguousCountsTwo) {
  struct Row {
    std::u16string text;
    std::int64_t columns;
  };
  const Row rows[] = {
      {u"", 0},
      {u"abc", 3},
      {u"\u3042\u3044", 4},           // W
      {u"\uFF5E\uFF21", 4},           // F
      {u"\uFF71\uFF9E", 2},           // H: half-width kana
      {u"\u00A5\u203E", 3},           // Na ¥, A ‾
      {u"\u00B1\u03B1\u2014", 6},     // A
      {u"\U00020B9F", 2},             // W, a pair
      {u"\U0001F600", 1},             // one code point: N in the tables' Unicode 5.1
      {u"e\u0301", 3},                // U+0301 is A
      {std::u16string(u"a\0b", 3), 3},  // a zero unit is a character of one column
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Columns(row.text), row.columns) << "row " << (&row - rows);
  }
}

bool IsMark(char16_t u) { return u == 0x0301 || u == 0x0302 || u == 0x3099; }

TEST(FittingPrefix, KeepsSequencesWhole) {
  struct Row {
    std::u16string text;
    std::int64_t columns;
    std::size_t units;
  };
  const Row rows[] = {
      {u"", 5, 0},
      {u"abc", 0, 0},
      {u"abc", -1, 0},
      {u"abc", 2, 2},
      {u"abc", 10, 3},
      {u"\u3042\u3044", 3, 1},       // half of い is no place to stop
      {u"a\u3042", 2, 1},
      {u"a\U00020B9Fb", 2, 1},       // nor the middle of a pair
      {u"a\U00020B9Fb", 3, 3},
      {u"a\U00020B9Fb", 4, 4},
      {u"\U00020B9F", 1, 0},
      {u"ae\u0301x", 3, 1},          // e with its mark takes 3
      {u"ae\u0301x", 4, 3},
      {u"e\u0301\u0302", 4, 0},      // two marks: 5
      {u"e\u0301\u0302", 5, 3},
      {u"a\u304B\u3099", 4, 1},      // か゛: 4
      {u"a\u304B\u3099", 5, 3},
      {u"\U00020B9F\u3099", 3, 0},   // a pair and its mark
      {u"\U00020B9F\u3099", 4, 3},
      // A zero unit is a character of one column, and ends what precedes.
      {u"a\0e\u0301"s, 5, 4},
      {u"a\0e\u0301"s, 4, 2},
      {u"a\0b"s, 1, 1},
      {u"a\0b"s, 2, 2},
      {u"\0"s, 0, 0},
      {u"\0\0"s, 1, 1},
      {u"\0\u0301"s, 2, 0},  // a mark after it goes with it
      {u"\0\u0301"s, 3, 2},
  };
  for (const Row& row : rows) {
    const std::u16string_view text = row.text;
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    EXPECT_EQ(FittingPrefix(text, row.columns), row.units);
    // Whatever the limit: within it, and never before a mark or a pair's
    // second half; the whole text fits its own columns.
    const std::int64_t all = Columns(text);
    for (std::int64_t limit = -1; limit <= all + 1; ++limit) {
      const std::size_t units = FittingPrefix(text, limit);
      ASSERT_LE(units, text.size());
      EXPECT_LE(Columns(text.substr(0, units)), std::max<std::int64_t>(limit, 0)) << "limit " << limit;
      if (units > 0 && units < text.size()) {
        EXPECT_FALSE(IsMark(text[units])) << "limit " << limit;
        EXPECT_FALSE(text[units] >= 0xDC00 && text[units] <= 0xDFFF) << "limit " << limit;
      }
    }
    EXPECT_EQ(FittingPrefix(text, all), text.size());
  }
}

}  // namespace
}  // namespace quornel::engine
