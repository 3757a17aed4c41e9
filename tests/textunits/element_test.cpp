// The element model: lead-byte sets, element types, the single-element
// tests, shrinking and stretching.
#include <gtest/gtest.h>

#include <string_view>

#include "textunits/TextUnits.h"

using namespace std::string_view_literals;

namespace {

ByteString B(std::string_view bytes, std::uint16_t codePage) { return ByteString(bytes, codePage); }

// Tests all 256 byte values in ascending order, so comparing against Span checks both the members
// and their order.
std::vector<int> Members(const TLeadBytes& set) {
  std::vector<int> members;
  for (int b = 0; b < 256; ++b)
    if (set.Contains(static_cast<std::uint8_t>(b))) members.push_back(b);
  return members;
}

// Inclusive at both ends: Span(0x81, 0x9F) holds 31 values.
std::vector<int> Span(int first, int last) {
  std::vector<int> v;
  for (int b = first; b <= last; ++b) v.push_back(b);
  return v;
}

TEST(LeadBytes, AsThePlatformReportsThem) {
  std::vector<int> cp932 = Span(0x81, 0x9F);
  for (int b : Span(0xE0, 0xFC)) cp932.push_back(b);
  EXPECT_EQ(Members(TuGetLeadBytes(932)), cp932);
  EXPECT_EQ(Members(TuGetLeadBytes(949)), Span(0x81, 0xFE));
  std::vector<int> cp1361 = Span(0x84, 0xD3);
  for (int b : Span(0xD8, 0xDE)) cp1361.push_back(b);
  for (int b : Span(0xE0, 0xF9)) cp1361.push_back(b);
  EXPECT_EQ(Members(TuGetLeadBytes(1361)), cp1361) << "three ranges";
  EXPECT_TRUE(Members(TuGetLeadBytes(1252)).empty());
  EXPECT_TRUE(Members(TuGetLeadBytes(65001)).empty()) << "UTF-8 lead bytes follow fixed rules";
  EXPECT_TRUE(Members(TuGetLeadBytes(12345)).empty()) << "an unknown code page is single-byte";
  // Code page 0 reads the current default.
  EXPECT_EQ(TuGetLeadBytes(0), TuGetLeadBytes(DefaultAnsiCodePage));
}

TEST(CodePage, OfAByteString) {
  const std::uint32_t saved = DefaultAnsiCodePage;
  DefaultAnsiCodePage = 1252;
  EXPECT_EQ(TuGetCodePage(ByteString()), TuProcessDefaultCodePage()) << "not DefaultAnsiCodePage";
  EXPECT_EQ(TuGetCodePage(B("a", 0)), 1252u) << "a tag of 0 reads the current default";
  EXPECT_EQ(TuGetCodePage(B("a", 932)), 932u);
  DefaultAnsiCodePage = saved;
}

struct TypeCase {
  std::string_view bytes;
  std::uint32_t codePage;
  std::vector<TElementType> types;  // positions 1..n
  const char* why;
};

TEST(ElementType, ByteStrings) {
  const TypeCase cases[] = {
      {"\x41\x82\xA0\x42"sv, 932, {etSingle, etLead, etTrail, etSingle}, "a pair between singles"},
      {"\x82\xA0"sv, 932, {etLead, etTrail}, "a lead byte first"},
      {"\x81\x81\x81\x41"sv, 932, {etLead, etTrail, etLead, etTrail}, "a lead after a lead is a trail"},
      {"\x41\xE3\x81\x82"sv, 65001, {etSingle, etLead, etTrail, etTrail}, "UTF-8 by the byte alone"},
      {"\x82\x00\xA0"sv, 932, {etLead, etSingle, etSingle}, "nothing after a zero element counts"},
      {"\x82\xA0"sv, 1252, {etSingle, etSingle}, "single-byte"},
      {"\xFE\xFF\x80"sv, 65001, {etLead, etLead, etTrail}, "0xFE and 0xFF are leads"},
  };
  for (const TypeCase& c : cases) {
    const ByteString s = B(c.bytes, static_cast<std::uint16_t>(c.codePage));
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      EXPECT_EQ(TuElementType(s, static_cast<std::int32_t>(i + 1)), c.types[i]) << c.why << " at " << i + 1;
      EXPECT_EQ(TuElementType(B(c.bytes, 1252), static_cast<std::int32_t>(i + 1), c.codePage), c.types[i])
          << c.why << ": the argument wins over the tag";
    }
    // Position 0, position -1 and one past the end all read as etSingle.
    for (const std::int32_t outside : {0, -1, static_cast<std::int32_t>(c.types.size() + 1)})
      EXPECT_EQ(TuElementType(s, outside), etSingle) << c.why;
  }
}

TEST(ElementType, Utf16ByTheUnitAlone) {
  // The units are typed one by one: the lone DC00 is still a trail, the last D800 is a lead with
  // nothing after it, and E000, F900 and FFFF are singles.
  const std::u16string s = u"\xD83D\xDE00\xDC00\xE000\xF900\xFFFF\xD800";
  const TElementType types[] = {etLead, etTrail, etTrail, etSingle, etSingle, etSingle, etLead};
  for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(TuElementType(s, static_cast<std::int32_t>(i + 1)), types[i]);
  // The length-taking constructor keeps the leading zero unit, which the literal alone would end
  // at.
  EXPECT_EQ(TuElementType(std::u16string(u"\0\xD800", 2), 2), etSingle) << "after a zero unit";
  EXPECT_EQ(TuStrElementType(static_cast<const char16_t*>(nullptr), 0), etSingle);
  EXPECT_EQ(TuStrElementType(u"\xD800", 1), etSingle) << "the terminator";
  EXPECT_EQ(TuStrElementType(static_cast<const char*>(nullptr), 0, 932), etSingle);
}

TEST(ElementType, SingleByteTests) {
  struct Row {
    UTF8Char b;
    std::uint32_t codePage;
    bool lead, multi, trail;
  };
  // 0x82 is a lead in 932 but a continuation in 65001, where it counts as multi and trail without
  // being a lead. 0xA0 lies outside the 932 lead ranges and is none of the three, and zero is none
  // of them in any code page.
  const Row rows[] = {
      {0x82, 932, true, true, false},   {0x41, 932, false, false, false},
      {0xA0, 932, false, false, false}, {0x82, 65001, false, true, true},
      {0xC3, 65001, true, true, false}, {0x41, 65001, false, false, false},
      {0x82, 1252, false, false, false}, {0x00, 932, false, false, false},
      {0x00, 65001, false, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TuIsLeadElement(r.b, r.codePage), r.lead) << int(r.b) << " in " << r.codePage;
    EXPECT_EQ(TuIsMultiElement(r.b, r.codePage), r.multi) << int(r.b) << " in " << r.codePage;
    EXPECT_EQ(TuIsTrailElement(r.b, r.codePage), r.trail) << int(r.b) << " in " << r.codePage;
  }
  EXPECT_TRUE(TuIsLeadElement(u'\xD800'));
  EXPECT_FALSE(TuIsLeadElement(u'\xDC00'));
  EXPECT_TRUE(TuIsTrailElement(u'\xDFFF'));
  EXPECT_TRUE(TuIsMultiElement(u'\xDBFF'));
  EXPECT_FALSE(TuIsMultiElement(u'\xE000'));
}

TEST(ShrinkAndStretch, NoConversion) {
  // No code page conversion takes place: each unit keeps only its low byte, so 0x3042 becomes
  // 0x42, and the result carries the process default tag.
  const ByteString shrunk = TuShrinkElement(std::u16string(u"\x3042\x0041\0", 3));
  EXPECT_EQ(shrunk.bytes(), "\x42\x41\x00"sv);
  EXPECT_EQ(shrunk.tag(), TuProcessDefaultCodePage());
  EXPECT_TRUE(TuShrinkElement(u"").empty());
  // Each byte becomes a unit of the same value, and the pair 82 A0 in 932 is not combined.
  EXPECT_EQ(TuStretchElement(B("\x82\xA0\x00"sv, 932)), std::u16string(u"\x0082\x00A0\0", 3));
}

}  // namespace
