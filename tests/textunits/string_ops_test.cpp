// String operations by characters on small fixtures.
#include <gtest/gtest.h>

#include <string_view>

#include "textunits/TextUnits.h"

using namespace std::string_view_literals;

namespace {

// Builds a byte string tagged with the given code page; taking a string_view keeps embedded zero
// bytes as part of the string.
ByteString B(std::string_view bytes, std::uint16_t codePage) { return ByteString(bytes, codePage); }

// Read in 932 this is four characters in five bytes: the pair at bytes 2 and 3 is character 2, so
// character 3 is byte 4 and character 4 is byte 5.
const ByteString kSjis = B("\x61\x82\xA0\x62\x63"sv, 932);  // a あ b c

TEST(Copy, ByteStrings) {
  struct Row {
    ByteString s;
    std::int32_t index, count;
    std::string_view expected;
    const char* why;
  };
  // Positions are 1-based characters. A count may run past the end without harm, while an index
  // below 1 or above the character count, or a count of 0 or less, gives an empty copy.
  const Row rows[] = {
      {kSjis, 2, 2, "\x82\xA0\x62"sv, "the pair whole"},
      {kSjis, 2, 10, "\x82\xA0\x62\x63"sv, "to the end"},
      {kSjis, 0, 2, ""sv, "index below 1"},
      {kSjis, 5, 1, ""sv, "past the last character"},
      {kSjis, 2, 0, ""sv, "count 0"},
      {kSjis, 2, -1, ""sv, "negative count"},
      {B("abc", 1252), 0, 2, ""sv, "single-byte, index below 1"},
      {B("abc", 1252), 2, 99, "bc"sv, "single-byte"},
      {B("\x61\x00\x62"sv, 932), 1, 5, "\x61\x00\x62"sv, "past a zero element to the length"},
      {B("\x61\x82"sv, 932), 2, 1, "\x82"sv, "a lead at the end"},
      {ByteString(), 1, 1, ""sv, "empty"},
  };
  // In the zero-element row the walk sees one character, so a count beyond it runs to the full
  // length, the zero and the byte after it included. In the lead-at-end row, character 2 is the
  // lone lead byte.
  for (const Row& r : rows) {
    const ByteString copy = TuCopy(r.s, r.index, r.count);
    EXPECT_EQ(copy.bytes(), r.expected) << r.why;
    // An empty result carries no tag worth checking.
    if (!copy.empty()) {
      EXPECT_EQ(copy.tag(), r.s.tag()) << r.why << ": the source's tag";
    }
  }
  EXPECT_EQ(TuLeftStr(kSjis, 2).bytes(), "\x61\x82\xA0"sv);
  EXPECT_EQ(TuMidStr(kSjis, 3, 1).bytes(), "\x62"sv);
  // The string is tagged 1252, but 932 is named, so the two bytes form one character and both are
  // copied.
  EXPECT_EQ(TuCopy(B("\x82\xA0", 1252), 1, 1, 932).bytes(), "\x82\xA0"sv) << "the argument wins";
}

TEST(RightStr, ByteStrings) {
  // The fixture has 4 characters. A count of 3 starts at character 2 and a count of 4 at character
  // 1, 9 gives the string itself, and 0 starts past the end and copies nothing.
  EXPECT_EQ(TuRightStr(kSjis, 3).bytes(), "\x82\xA0\x62\x63"sv);
  EXPECT_EQ(TuRightStr(kSjis, 4), kSjis);
  EXPECT_EQ(TuRightStr(kSjis, 9), kSjis);
  EXPECT_TRUE(TuRightStr(kSjis, 0).empty());
  // Length stops at the zero element and counts one character, so a count of 5 exceeds it and the
  // whole string, zero included, comes back.
  EXPECT_EQ(TuRightStr(B("\x61\x00\x62"sv, 932), 5), B("\x61\x00\x62"sv, 932)) << "whole, zero and all";
  EXPECT_EQ(TuRightStr(ByteString(), 1), ByteString());
  // The surrogate pair is one character, so the last of three characters is the z.
  EXPECT_EQ(TuRightStr(u"a\xD83D\xDE00z", 1), u"z");
}

TEST(DeleteAndInsert, ByteStrings) {
  struct Row {
    std::int32_t index, count;
    std::string_view expected;
  };
  // Deleting character 2 removes both bytes of the pair. Index 5 is past the four characters and
  // index 0 is below 1, so both leave the string as it was.
  const Row deletes[] = {{2, 1, "\x61\x62\x63"sv}, {5, 1, "\x61\x82\xA0\x62\x63"sv}, {0, 1, "\x61\x82\xA0\x62\x63"sv}};
  for (const Row& r : deletes) {
    ByteString s = kSjis;
    TuDelete(s, r.index, r.count);
    EXPECT_EQ(s.bytes(), r.expected) << r.index;
    EXPECT_EQ(s.tag(), 932);
  }
  const ByteString x = B("XY", 1252);
  const struct {
    std::int32_t index;
    std::string_view expected;
  } inserts[] = {{2, "\x61XY\x82\xA0\x62\x63"sv}, {0, "\x61\x82\xA0\x62\x63XY"sv},
                 {5, "\x61\x82\xA0\x62\x63XY"sv}, {99, "\x61\x82\xA0\x62\x63XY"sv}};
  // Index 2 inserts before the pair. Indexes 0, 5 and 99 name no character, so the bytes are
  // appended; their own 1252 tag plays no part.
  for (const auto& r : inserts) {
    ByteString s = kSjis;
    TuInsert(x, s, r.index);
    EXPECT_EQ(s.bytes(), r.expected) << r.index;
    EXPECT_EQ(s.tag(), 932) << "the receiving string's tag";
  }
  ByteString empty;
  // An empty target is replaced outright, so it takes the 1252 tag of x.
  TuInsert(x, empty, 3);
  EXPECT_EQ(empty, x) << "an empty string becomes the source, tag and all";
}

TEST(ReverseString, ByteStrings) {
  // Characters are reversed, and the pair keeps its inner order.
  EXPECT_EQ(TuReverseString(kSjis).bytes(), "\x63\x62\x82\xA0\x61"sv);
  EXPECT_EQ(TuReverseString(B("\x61\x00\x62"sv, 932)).bytes(), "\x61"sv) << "stops at the zero element";
  // Length counts two characters here, the second being the lead together with the zero it
  // swallows, so that character is copied as lead plus zero and placed first.
  EXPECT_EQ(TuReverseString(B("\x61\x82\x00\x62"sv, 932)).bytes(), "\x82\x00\x61"sv)
      << "a lead before the zero element takes it along, as copying it alone does";
  EXPECT_EQ(TuReverseString(B("\x61\xE3\x81\x82"sv, 65001)).bytes(), "\xE3\x81\x82\x61"sv);
  // The start byte announces three bytes, so character 1 is copied as both bytes that exist. The
  // final A is also character 2 on its own, which is why it appears twice.
  EXPECT_EQ(TuReverseString(B("\xE3\x41"sv, 65001)).bytes(), "\x41\xE3\x41"sv)
      << "a cut sequence takes the bytes it announces";
  EXPECT_EQ(TuReverseString(B("abc", 1252)).bytes(), "cba"sv);
  EXPECT_TRUE(TuReverseString(ByteString()).empty());
}

TEST(ReverseString, Utf16) {
  struct Row {
    std::u16string s, expected;
    const char* why;
  };
  // A high surrogate is dropped unless a low one follows it. A low one moves together with
  // whatever unit precedes it, and that unit also appears again on its own, as the a does in the
  // fourth row.
  const Row rows[] = {
      {u"a\xD83D\xDE00z", u"z\xD83D\xDE00" u"a", "a pair stays a pair"},
      {u"\xD83D\xDE00", u"\xD83D\xDE00", ""},
      {u"a\xD800z", u"za", "a high surrogate alone is left out"},
      {u"a\xDC00z", u"za\xDC00" u"a", "a low one takes the unit before it along"},
      {u"\xDC00z", u"z\xDC00", "a low one first goes alone"},
      {std::u16string(u"a\0\xD83D\xDE00", 4), std::u16string(u"\xDE00\xD83D\0a", 4),
       "after a zero unit every unit moves alone"},
      {u"", u"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(TuReverseString(r.s), r.expected) << r.why;
}

TEST(Utf16Operations, Fixtures) {
  // Character 2 is the surrogate pair, so copying, deleting and inserting at character 3 all treat
  // the pair as one.
  const std::u16string s = u"a\xD83D\xDE00z";
  EXPECT_EQ(TuCopy(s, 2, 1), u"\xD83D\xDE00");
  std::u16string d = s;
  TuDelete(d, 2, 1);
  EXPECT_EQ(d, u"az");
  std::u16string i = s;
  TuInsert(u"X", i, 3);
  EXPECT_EQ(i, u"a\xD83D\xDE00Xz");
  std::u16string e;
  // An index past an empty string appends.
  TuInsert(u"X", e, 3);
  EXPECT_EQ(e, u"X");
}

TEST(AnsiPos, TrailBytesAreNoMatch) {
  struct Row {
    ByteString sub, s;
    std::int32_t start;
    std::uint32_t codePage;
    std::int32_t expected;
    const char* why;
  };
  // A match is judged in the named code page, or with 0 in the code page of the string searched
  // for, and is refused when it starts on a trail byte. With 65001 named, no trail test is made.
  const Row rows[] = {
      {B("\xA0"sv, 1252), kSjis, 1, 932, 0, "only occurrence is a trail byte"},
      {B("\x62"sv, 1252), kSjis, 1, 932, 4, ""},
      {B("\x62"sv, 1252), kSjis, 5, 932, 0, "starts after it"},
      {B("\x62"sv, 1252), kSjis, 0, 932, 0, "start below 1"},
      {B("\xA0\x82"sv, 1252), B("\x82\xA0\x82\xA0"sv, 932), 1, 932, 0, "begins on a trail"},
      {B("\xA0\x82"sv, 1252), B("\x82\xA0\x82\xA0"sv, 932), 1, 1252, 2, "single-byte finds it"},
      {B("\xA0"sv, 1252), kSjis, 3, 932, 3, "from a trail byte it counts as a single"},
      {B("\xA0"sv, 932), kSjis, 1, 0, 0, "code page from the string searched for"},
      {B("\xA0"sv, 1252), kSjis, 1, 0, 3, "…which is single-byte here"},
      {B("\x81"sv, 1252), B("\xE3\x81\x82"sv, 65001), 1, 65001, 2, "65001 named: byte for byte"},
      {B("\x62"sv, 932), B("\x61\x00\x62"sv, 932), 1, 0, 0, "the search stops at a zero element"},
      {ByteString(), kSjis, 1, 932, 0, "empty string searched for"},
      {B("\x62"sv, 932), ByteString(), 1, 932, 0, "empty string searched"},
  };
  // The search sees only the text from start up to the first zero element. A byte at the start
  // position is judged as the first byte there, so the trail at byte 3 matches when the search
  // starts on it.
  for (const Row& r : rows) EXPECT_EQ(TuAnsiPosEx(r.sub, r.s, r.start, r.codePage), r.expected) << r.why;
  EXPECT_EQ(TuAnsiPos(B("\x62\x63"sv, 932), kSjis), 4);
  EXPECT_EQ(TuAnsiPos(u"\xDE00", u"\xD83D\xDE00"), 2) << "no surrogate test in UTF-16";
  EXPECT_EQ(TuAnsiPosEx(u"z", u"zaz", 2), 3);
  EXPECT_EQ(TuAnsiPos(u"a", u""), 0);
  // DefaultAnsiCodePage is global, so it is restored after the check.
  const std::uint32_t saved = DefaultAnsiCodePage;
  DefaultAnsiCodePage = 65001;
  // Only an explicit 65001 matches byte for byte. A 0 is resolved to the default later, and there
  // the continuation byte 0x81 counts as a trail.
  EXPECT_EQ(TuAnsiStrPos("\xE3\x81\x82", "\x81", 0), nullptr) << "0 with a UTF-8 default judges trails";
  DefaultAnsiCodePage = saved;
}

}  // namespace
