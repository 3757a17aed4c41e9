// The host hands the plug-in a long text a piece at a time. The pieces must
// give exactly what one call with the whole text gives, for every filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/pipeline/chunker.h"
#include "plugin/filters.h"

namespace {

using quornel::engine::Chunker;

std::vector<std::u16string> Cut(std::u16string_view text, std::size_t target, std::size_t longLine,
                                std::size_t feed) {
  std::vector<std::u16string> pieces;
  Chunker chunker(target, longLine, [&](std::u16string_view piece) {
    pieces.emplace_back(piece);
    return true;
  });
  for (std::size_t i = 0; i < text.size(); i += feed) {
    chunker.Buffer().append(text.substr(i, feed));
    EXPECT_TRUE(chunker.Flush());
  }
  EXPECT_TRUE(chunker.Finish());
  return pieces;
}

std::u16string Join(const std::vector<std::u16string>& pieces) {
  std::u16string all;
  for (const auto& piece : pieces) all += piece;
  return all;
}

TEST(Chunker, PiecesEndAfterALineFeedAndLoseNothing) {
  const std::u16string text = u"一行目\n二行目は少し長い\n\n三\n最後の行には改行がない";
  for (const std::size_t target : {1, 4, 8, 100}) {
    for (const std::size_t feed : {1, 3, 50}) {
      const auto pieces = Cut(text, target, 1000, feed);
      EXPECT_EQ(Join(pieces), text);
      for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].back(), u'\n') << "target " << target << " feed " << feed;
      }
    }
  }
}

TEST(Chunker, ALongLineIsCutOnlyBeforeAUnitThatStartsFresh) {
  // Decomposed kana, a surrogate pair and combining marks must not be split.
  std::u16string line;
  for (int i = 0; i < 50; ++i) line += u"か\u3099\U00020B9Fe\u0301漢字ab";
  const auto pieces = Cut(line, 16, 32, 7);
  EXPECT_EQ(Join(pieces), line);
  EXPECT_GT(pieces.size(), 1u);
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    const char16_t last = pieces[i].back();
    const char16_t next = pieces[i + 1].front();
    EXPECT_FALSE(next == u'\u3099' || next == u'\u0301' || (next >= 0xDC00 && next < 0xE000));
    EXPECT_FALSE(last >= 0xD800 && last < 0xDC00);
  }
  // With nowhere safe to cut, the line is held whole.
  const std::u16string marks(100, u'\u0301');
  EXPECT_EQ(Cut(marks, 8, 16, 5).size(), 1u);
}

// One filter's result on the whole text and on the chunker's pieces of it,
// fed `feed` units at a time; the most the buffer held after a Flush.
struct Filtered {
  std::u16string whole;
  std::u16string pieced;
  std::size_t pieces = 0;
  std::size_t mostHeld = 0;
};

Filtered FilterWholeAndInPieces(const std::u16string& text, int index, std::size_t target,
                                std::size_t longLine, std::size_t feed) {
  const auto filter = quornel::plugin::FilterFunctions[index];
  std::u16string result;
  TFilterExecInfo info{};
  info.Index = index;
  info.Text = text.c_str();
  Filtered f;
  f.whole = filter(&info, result);
  Chunker chunker(target, longLine, [&](std::u16string_view piece) {
    const std::u16string copy(piece);
    info.Text = copy.c_str();
    f.pieced += filter(&info, result);
    ++f.pieces;
    return true;
  });
  for (std::size_t i = 0; i < text.size(); i += feed) {
    chunker.Buffer().append(std::u16string_view(text).substr(i, feed));
    EXPECT_TRUE(chunker.Flush());
    f.mostHeld = std::max(f.mostHeld, chunker.Buffer().size());
  }
  EXPECT_TRUE(chunker.Finish());
  return f;
}

TEST(Chunker, FiltersGiveTheSameResultPieceByPiece) {
  std::mt19937 rng(11);
  static constexpr char16_t kUnits[] = {u'a', u' ', u'\n', u'\r', u'か', u'\u3099', u'\u309A', u'は',
                                        u'e', u'\u0301', u'\u301C', u'\u2212', u'\u2014', u'\u525D',
                                        u'\u00E9', u'漢', u'ア', u'\u1100', u'\u1161'};
  std::u16string text;
  for (int i = 0; i < 4000; ++i) {
    if (rng() % 40 == 0) {
      text += u"\U00020B9F";
    } else {
      text.push_back(kUnits[rng() % std::size(kUnits)]);
    }
  }
  for (int index = 0; index <= 8; ++index) {
    const Filtered f = FilterWholeAndInPieces(text, index, 64, 256, text.size());
    EXPECT_EQ(f.pieced, f.whole) << "filter " << index;
  }
}

// Lines with no line feed, in every script the filters meet, cut into many
// pieces: every filter gives what one call with the whole line gives, and
// the buffer never holds much more than the long-line bound.
TEST(Chunker, LongLinesOfEveryScriptFilterAsAWhole) {
  struct Script {
    const char* name;
    std::u16string sample;
  };
  const Script scripts[] = {
      {"Japanese", u"日本語の文章、〜−―ｶﾞ剝𠮟（全角）です。か\u3099は\u309Aト\u3099"},
      {"Hangul syllables and jamo", u"한국어 문장입니다 \u1100\u1161\u11A8\uAC00\u11A8 각"},
      {"Latin with marks", u"Cafe\u0301 a\u0323\u0302 n\u0303o \u00C5\u030A x\u0300\u0301\u0302y "},
      {"Devanagari", u"\u0915\u094D\u0937\u093F \u0928\u093F\u0930\u094D\u092E\u093E\u0923 "},
      {"Arabic", u"\u0627\u0644\u0639\u064E\u0631\u064E\u0628\u0650\u064A\u0651\u0629 "},
      {"Thai", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E31\u0E49 "},
      {"emoji and ideographic variants", u"\U0001F600\U0001F469\u200D\U0001F4BB\u845B\U000E0100 \u2764\uFE0F "},
  };
  constexpr std::size_t kLongLine = 128;
  constexpr std::size_t kFeed = 37;
  for (const Script& script : scripts) {
    std::u16string line;
    while (line.size() < 3000) line += script.sample;
    for (int index = 0; index <= 8; ++index) {
      const Filtered f = FilterWholeAndInPieces(line, index, 32, kLongLine, kFeed);
      EXPECT_EQ(f.pieced, f.whole) << script.name << ", filter " << index;
      EXPECT_GT(f.pieces, line.size() / kLongLine / 2) << script.name;
      EXPECT_LT(f.mostHeld, kLongLine + kFeed) << script.name;
    }
  }
}

// The cut is the last place that is safe, found from the end: before a
// Hangul syllable, never before a trailing jamo or a mark, nor inside a pair.
TEST(Chunker, SafeCutIsTheLastCleanBoundary) {
  struct Row {
    std::u16string text;
    std::size_t cut;
    const char* why;
  };
  const Row rows[] = {
      {u"\uAC00\uAC00\u11A8", 1, "a trailing jamo joins the syllable before it"},
      {u"\u1100\u1161\u1100", 2, "a leading jamo starts a syllable"},
      {u"ab\u0301\u0302", 1, "marks stay with their base"},
      {u"a\U00020B9F", 1, "before a pair, not inside it"},
      {std::u16string{u'a', char16_t{0xD842}}, 0, "the other half of a pair may be next"},
      {u"\u845B\U000E0100", 0, "a variation selector stays with its ideograph"},
      {u"\u0301\u0301", 0, "nowhere safe"},
  };
  for (const Row& row : rows) EXPECT_EQ(Chunker::SafeCut(row.text), row.cut) << row.why;
}

}  // namespace

