// Character and element positions on small fixtures of each class.
#include <gtest/gtest.h>

#include <string_view>

#include "textunits/TextUnits.h"

using namespace std::string_view_literals;

namespace {

// string_view literals keep embedded zero bytes, as in "\x61\x00\x62", which a plain const char*
// would cut off.
ByteString B(std::string_view bytes, std::uint16_t codePage) { return ByteString(bytes, codePage); }

// a あ b c in code page 932: characters at 1, 2-3, 4, 5.
const ByteString kSjis = B("\x61\x82\xA0\x62\x63"sv, 932);

TEST(CharToElementIndex, Positions) {
  struct Row {
    ByteString s;
    std::int32_t index, expected;
    const char* why;
  };
  const Row rows[] = {
      {kSjis, 1, 1, ""}, {kSjis, 2, 2, ""}, {kSjis, 3, 4, "after the pair"},
      {kSjis, 4, 5, ""}, {kSjis, 5, 0, "past the last character"},
      {kSjis, 0, 0, ""}, {kSjis, -1, 0, ""},
      {B("\x61\x82"sv, 932), 2, 2, "a lead at the end is a character"},
      {B("\x61\xE3\x81\x82\x62"sv, 65001), 2, 2, "UTF-8"},
      {B("\x61\xE3\x81\x82\x62"sv, 65001), 3, 5, "UTF-8"},
      {B("abc", 1252), 7, 7, "single-byte: no range test"},
      {B("abc", 1252), -3, -3, "single-byte: no range test"},
      {ByteString(), 1, 0, "empty"},
  };
  // Double-byte and UTF-8 strings give 0 for any index outside the characters. The single-byte
  // rows return the index unchanged.
  for (const Row& r : rows) EXPECT_EQ(TuCharToElementIndex(r.s, r.index), r.expected) << r.index << " " << r.why;
  const std::u16string u = u"a\xD83D\xDE00z";
  EXPECT_EQ(TuCharToElementIndex(u, 1), 1);
  EXPECT_EQ(TuCharToElementIndex(u, 2), 2);
  EXPECT_EQ(TuCharToElementIndex(u, 3), 4);
  EXPECT_EQ(TuCharToElementIndex(u, 4), 0);
  EXPECT_EQ(TuCharToElementIndex(u"\xDC00" u"a", 2), 2) << "a lone low surrogate is a character";
  // \xD800 takes "a" as its second unit, so the string holds one character and index 2 gives 0.
  EXPECT_EQ(TuCharToElementIndex(u"\xD800" u"a", 2), 0) << "a high surrogate takes any unit along";
}

// In every row the third field equals the second minus the first plus one. For example, {2, 4, 3}
// covers elements 2 to 4, three elements, and {2, 0, -1} gives 0 − 2 + 1.
TEST(CharToElementIndexCount, Ranges) {
  struct Row {
    ByteString s;
    std::int32_t index, count;
    TElementIndexCount expected;
    const char* why;
  };
  const Row rows[] = {
      {kSjis, 2, 2, {2, 4, 3}, "a pair and a single"},
      {kSjis, 2, 10, {2, 5, 4}, "closed at the string's length"},
      {kSjis, 5, 1, {0, 5, 6}, "first character past the end"},
      {kSjis, 0, 2, {0, 1, 2}, "index 0"},
      {kSjis, 2, 0, {0, 1, 2}, "count 0 stops at the character before"},
      {kSjis, 1, 0, {1, 0, 0}, ""},
      {B("\x61\x82"sv, 932), 2, 1, {2, 3, 2}, "a lead at the end still spans two"},
      {B("\x61\x00\x62"sv, 932), 1, 5, {1, 3, 3}, "the full length, past the zero element"},
      {B("\x61\xE3\x81\x82\x62"sv, 65001), 2, 1, {2, 4, 3}, "a UTF-8 sequence"},
      {B("\x61\xFE\x62"sv, 65001), 2, 1, {2, 0, -1}, "0xFE has no last element"},
      {B("\x61\xFE"sv, 65001), 2, 1, {2, 2, 1}, "…unless it is the last character: then to the end"},
      {B("abc", 1252), 7, 2, {7, 8, 2}, "single-byte: as given"},
      {ByteString(), 3, 2, {3, 4, 2}, "empty: as given"},
      {kSjis, 2147483647, 2147483647, {0, 5, 6}, "no overflow"},
  };
  for (const Row& r : rows) EXPECT_EQ(TuCharToElementIndexCount(r.s, r.index, r.count), r.expected) << r.why;
  // Empty UTF-16 behaves like the empty ByteString row: start 3, end 3 + 2 − 1 = 4, length 2.
  EXPECT_EQ(TuCharToElementIndexCount(u"", 3, 2), (TElementIndexCount{3, 4, 2}));
  // Character 2 is the surrogate pair, so one character spans elements 2 and 3.
  EXPECT_EQ(TuCharToElementIndexCount(u"a\xD83D\xDE00z", 2, 1), (TElementIndexCount{2, 3, 2}));
}

TEST(IndexFamily, DoubleByte) {
  EXPECT_EQ(TuCharLength(kSjis, 2), 2);
  EXPECT_EQ(TuCharLength(kSjis, 1), 1);
  // Past the last character, the length is 1.
  EXPECT_EQ(TuCharLength(kSjis, 9), 1);
  EXPECT_EQ(TuCharLength(B("\x61\x82"sv, 932), 2), 2) << "a lead at the end";
  // Each pair is a character index and the element where that character ends. Character 2 ends at
  // 3, index 9 clamps to the last element 5, and 0 and -1 give 0.
  const std::int32_t lens[][2] = {{1, 1}, {2, 3}, {4, 5}, {9, 5}, {0, 0}, {-1, 0}};
  for (const auto& l : lens) EXPECT_EQ(TuCharToElementLen(kSjis, l[0]), l[1]) << l[0];
  EXPECT_EQ(TuCharToElementLen(B("\x61\x82"sv, 932), 2), 3) << "one past the end";
  // The results for element positions 0 to 6: elements 2 and 3 both belong to character 2, and
  // positions 0 and 6 lie outside and give 0.
  const std::int32_t chars[] = {0, 1, 2, 2, 3, 4, 0};
  for (std::int32_t e = 0; e <= 6; ++e) EXPECT_EQ(TuElementToCharIndex(kSjis, e), chars[e]) << e;
  EXPECT_EQ(TuElementToCharLen(kSjis, 3), 2);
  // Positions outside the string give the full character length, 4, as TuLength does.
  EXPECT_EQ(TuElementToCharLen(kSjis, 0), 4);
  EXPECT_EQ(TuElementToCharLen(kSjis, 6), 4);
  EXPECT_EQ(TuNextCharIndex(kSjis, 2), 4);
  // From the trail byte at 3, the next character still starts at 4.
  EXPECT_EQ(TuNextCharIndex(kSjis, 3), 4);
  EXPECT_EQ(TuNextCharIndex(kSjis, 5), 6);
  EXPECT_EQ(TuNextCharIndex(kSjis, 0), 1);
  // Position 6 is outside the string and gives 1, while position 5 gives 6.
  EXPECT_EQ(TuNextCharIndex(kSjis, 6), 1);
  EXPECT_EQ(TuLength(kSjis), 4);
  EXPECT_EQ(TuLength(B("\x61\x00\x62"sv, 932)), 1) << "up to the zero element";
  EXPECT_EQ(TuLength(B("\x61\x82"sv, 932)), 2);
  EXPECT_EQ(TuElementToCharIndex(B("\x61\x82\x00"sv, 932), 3), 0) << "the zero element is in no character";
}

TEST(IndexFamily, Utf8) {
  const ByteString s = B("\x61\xE3\x81\x82\x62"sv, 65001);
  EXPECT_EQ(TuCharLength(s, 2), 3);
  EXPECT_EQ(TuCharToElementLen(s, 2), 4);
  EXPECT_EQ(TuElementToCharIndex(s, 4), 2);
  EXPECT_EQ(TuLength(s), 3);
  // Only 2 of the 3 bytes that E3 announces are there, yet the end is taken as 2 + 3 − 1 = 4, one
  // past the string.
  EXPECT_EQ(TuCharToElementLen(B("\x61\xE3\x81"sv, 65001), 2), 4) << "the announced length";
  const ByteString stray = B("\x81\x61"sv, 65001);
  // The stray continuation byte 0x81 counts as no character, so only "a" is counted.
  EXPECT_EQ(TuLength(stray), 1);
  EXPECT_EQ(TuElementToCharIndex(stray, 1), 0) << "a continuation byte before any character";
  EXPECT_EQ(TuCharLength(B("\xFE"sv, 65001), 1), 1);
  // The byte alone sets the length: 0xFC announces six bytes, while 0xFE gives 1.
  EXPECT_EQ(TuCharLength(B("\xFC"sv, 65001), 1), 6);
}

TEST(IndexFamily, SingleByteAndEmpty) {
  const ByteString s = B("abc", 1252);
  EXPECT_EQ(TuElementToCharIndex(s, 9), 9);
  // Single-byte code pages do no range test, so element 9 maps to character 9 and the next
  // character is 10.
  EXPECT_EQ(TuNextCharIndex(s, 9), 10);
  EXPECT_EQ(TuCharLength(s, 2), 1);
  for (const std::uint32_t cp : {932u, 65001u, 1252u}) {
    const ByteString e(""sv, static_cast<std::uint16_t>(cp));
    EXPECT_EQ(TuCharToElementIndex(e, 1, cp), 0);
    EXPECT_EQ(TuElementToCharIndex(e, 1, cp), 0);
    EXPECT_EQ(TuLength(e, cp), 0);
    // Even on an empty string, the length at position 1 is 1 and the next character index is 1.
    EXPECT_EQ(TuCharLength(e, 1, cp), 1);
    EXPECT_EQ(TuNextCharIndex(e, 1, cp), 1);
    EXPECT_EQ(TuCharToElementLen(e, -1, cp), 0);
  }
  // Unlike the empty byte strings above, which give 0, the empty UTF-16 string returns -1
  // unchanged.
  EXPECT_EQ(TuCharToElementLen(u"", -1), -1);
  EXPECT_EQ(TuCharToElementLen(u"", 0), 0);
  EXPECT_EQ(TuNextCharIndex(u"", 0), 1);
}

TEST(IndexFamily, Utf16) {
  const std::u16string s = u"a\xD83D\xDE00z";
  const std::int32_t lens[][2] = {{1, 1}, {2, 3}, {3, 4}, {0, 0}, {-2, -1}};
  for (const auto& l : lens) EXPECT_EQ(TuCharToElementLen(s, l[0]), l[1]) << l[0];
  EXPECT_EQ(TuElementToCharIndex(s, 3), 2);
  EXPECT_EQ(TuCharLength(s, 2), 2) << "an element position";
  EXPECT_EQ(TuCharLength(s, 3), 1);
  EXPECT_EQ(TuLength(s), 3);
  EXPECT_EQ(TuLength(u"\xDC00" u"a"), 1) << "low surrogates count nothing";
  EXPECT_EQ(TuLength(u"\xD800" u"a"), 2);
}

TEST(PointerRoutines, ZeroTerminated) {
  const char* p = "\x61\x82\xA0\x62\x63";
  EXPECT_EQ(TuStrLen(p, 932), 4);
  EXPECT_EQ(TuStrCharLength(p + 1, 932), 2);
  EXPECT_EQ(TuStrNextChar(p + 1, 932), p + 3);
  const char* tail = "\x61\x82";
  // The lead byte at the end has no trail, and the step stops at the terminator instead of going
  // one past it.
  EXPECT_EQ(TuStrNextChar(tail + 1, 932), tail + 2) << "never past the terminator";
  EXPECT_EQ(TuStrNextChar(tail + 2, 932), tail + 2);
  EXPECT_EQ(TuStrLen(static_cast<const char*>(nullptr), 932), 0);
  EXPECT_EQ(TuStrCharLength(static_cast<const char*>(nullptr), 932), 0);
  EXPECT_EQ(TuStrNextChar(static_cast<const char*>(nullptr), 932), nullptr);
  const char* utf8 = "\x81\xE3\x81\x82";
  EXPECT_EQ(TuStrCharLength(utf8, 65001), 3) << "the first character-start byte announces it";
  const char16_t* u = u"\xD83D\xDE00z";
  // The pair and the z make two characters.
  EXPECT_EQ(TuStrLen(u), 2);
  EXPECT_EQ(TuStrCharLength(u), 2);
  EXPECT_EQ(TuStrNextChar(u), u + 2);
  const char16_t* lone = u"\xD800";
  EXPECT_EQ(TuStrNextChar(lone), lone + 1) << "stops at the terminator";
  EXPECT_EQ(TuStrLen(static_cast<const char16_t*>(nullptr)), 0);
}

}  // namespace
