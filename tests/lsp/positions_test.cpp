// Positions in each encoding a client may choose, the line breaks the
// protocol knows, and edits that apply whole or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/positions.h"
#include "lsp/text_document.h"
#include "lsp/uri.h"

namespace quornel::lsp {
namespace {

// Line 0: a, 𠮟 (a surrogate pair), 〜; then CR LF; line 1: é; lone CR;
// line 2: x; LF; line 3 empty.
const std::u16string kText = u"a\U00020B9F\u301C\r\n\u00E9\rx\n";

TEST(Positions, OffsetsAndPositionsAgreeInEachEncoding) {
  const LineIndex lines(kText);
  ASSERT_EQ(lines.LineCount(), 4u);
  const struct {
    PositionEncoding encoding;
    std::size_t offset;
    Position position;
  } cases[] = {
      // After a, after 𠮟, after 〜 (the line's end), on line 1, 2 and 3.
      {PositionEncoding::kUtf16, 1, {0, 1}}, {PositionEncoding::kUtf16, 3, {0, 3}},
      {PositionEncoding::kUtf16, 4, {0, 4}}, {PositionEncoding::kUtf16, 7, {1, 1}},
      {PositionEncoding::kUtf16, 9, {2, 1}}, {PositionEncoding::kUtf16, 10, {3, 0}},
      {PositionEncoding::kUtf8, 1, {0, 1}},  {PositionEncoding::kUtf8, 3, {0, 5}},
      {PositionEncoding::kUtf8, 4, {0, 8}},  {PositionEncoding::kUtf8, 7, {1, 2}},
      {PositionEncoding::kUtf32, 1, {0, 1}}, {PositionEncoding::kUtf32, 3, {0, 2}},
      {PositionEncoding::kUtf32, 4, {0, 3}}, {PositionEncoding::kUtf32, 7, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PositionEncodingName(c.encoding)) + " offset " + std::to_string(c.offset));
    PositionFinder finder(kText, lines, c.encoding);
    EXPECT_EQ(finder.At(c.offset), c.position);
    EXPECT_EQ(OffsetOf(kText, lines, c.position, c.encoding), c.offset);
  }
}

// U+0800 is the first character of three bytes in UTF-8.
TEST(Positions, Utf8CountsThreeBytesFromU0800) {
  const std::u16string text = u"\u0800x\n";
  const LineIndex lines(text);
  PositionFinder finder(text, lines, PositionEncoding::kUtf8);
  EXPECT_EQ(finder.At(1), (Position{0, 3}));
  EXPECT_EQ(OffsetOf(text, lines, {0, 3}, PositionEncoding::kUtf8), 1u);
  EXPECT_EQ(OffsetOf(text, lines, {0, 4}, PositionEncoding::kUtf8), 2u);
}

TEST(Positions, AFinderGivesTheSameAnswersInAnyOrder) {
  const LineIndex lines(kText);
  for (const PositionEncoding encoding :
       {PositionEncoding::kUtf8, PositionEncoding::kUtf16, PositionEncoding::kUtf32}) {
    std::vector<Position> fresh;
    for (std::size_t offset = 0; offset <= kText.size(); ++offset) {
      fresh.push_back(PositionFinder(kText, lines, encoding).At(offset));
    }
    PositionFinder reused(kText, lines, encoding);
    for (std::size_t offset = kText.size() + 1; offset-- > 0;) EXPECT_EQ(reused.At(offset), fresh[offset]);
    for (std::size_t offset = 0; offset <= kText.size(); ++offset) EXPECT_EQ(reused.At(offset), fresh[offset]);
  }
}

TEST(Positions, OddPositionsAreReadAsTheProtocolSays) {
  const LineIndex lines(kText);
  const struct {
    const char* why;
    PositionEncoding encoding;
    Position position;
    std::optional<std::size_t> offset;
  } cases[] = {
      {"past the line's end: its end", PositionEncoding::kUtf16, {0, 99}, 4},
      {"past the line's end (a lone CR)", PositionEncoding::kUtf8, {1, 99}, 7},
      {"inside a surrogate pair: the pair's start", PositionEncoding::kUtf16, {0, 2}, 1},
      {"inside a UTF-8 sequence: its start", PositionEncoding::kUtf8, {0, 6}, 3},
      {"the line after the last: none", PositionEncoding::kUtf16, {4, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(OffsetOf(kText, lines, c.position, c.encoding), c.offset);
  }
}

TEST(TextDocument, AppliesChangesInOrderOrNotAtAll) {
  TextDocument document(u"\u3042\u301C\n\u5265\n");
  std::string error;
  // Insert 𠮟 before 〜, then (counting the new text) replace 〜 and the
  // line break with "-".
  ASSERT_TRUE(document.Apply({{TextChange::Range{{0, 1}, {0, 1}}, u"\U00020B9F"},
                              {TextChange::Range{{0, 3}, {1, 0}}, u"-"}},
                             PositionEncoding::kUtf16, error))
      << error;
  EXPECT_EQ(document.Text(), u"\u3042\U00020B9F-\u5265\n");
  EXPECT_EQ(document.Lines().LineCount(), 2u);

  // The second change lies past the end: the first is undone too.
  EXPECT_FALSE(document.Apply({{TextChange::Range{{0, 0}, {0, 0}}, u"xyz"},
                               {TextChange::Range{{5, 0}, {5, 1}}, u"!"}},
                              PositionEncoding::kUtf16, error));
  EXPECT_NE(error.find("past"), std::string::npos) << error;
  EXPECT_EQ(document.Text(), u"\u3042\U00020B9F-\u5265\n");
  EXPECT_FALSE(document.Apply({{TextChange::Range{{0, 3}, {0, 1}}, u""}}, PositionEncoding::kUtf16, error));
  EXPECT_EQ(document.Text(), u"\u3042\U00020B9F-\u5265\n");

  // Changes that build on each other are undone last first: the second
  // takes back part of what the first wrote.
  TextDocument small(u"xy\n");
  EXPECT_FALSE(small.Apply({{TextChange::Range{{0, 0}, {0, 1}}, u"AB"},
                            {TextChange::Range{{0, 1}, {0, 3}}, u""},
                            {TextChange::Range{{5, 0}, {5, 0}}, u"!"}},
                           PositionEncoding::kUtf16, error));
  EXPECT_EQ(small.Text(), u"xy\n");
  EXPECT_EQ(small.Lines().LineCount(), 2u);

  ASSERT_TRUE(document.Apply({{std::nullopt, u"whole\r\nnew"}}, PositionEncoding::kUtf16, error));
  EXPECT_EQ(document.Text(), u"whole\r\nnew");
  EXPECT_EQ(document.Lines().LineCount(), 2u);
}

TEST(FilePathOfUri, DecodesFileUrisOnly) {
  const struct {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/a/%E6%96%87%20b.txt", "/home/a/\xE6\x96\x87 b.txt"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"FILE:///tmp/x#frag", "/tmp/x"},
      {"file:/tmp/x", "/tmp/x"},
      {"untitled:Untitled-1", std::nullopt},
      {"file://server/share/x", std::nullopt},
      {"file:///tmp/%E6%9", std::nullopt},
      {"file:///tmp/%00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const std::optional<std::filesystem::path> path = FilePathOfUri(c.uri);
    EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path);
  }
}

}  // namespace
}  // namespace quornel::lsp
