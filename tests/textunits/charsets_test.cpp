// Code page and font charset translation and the East Asian charsets and
// locales, through the library's public header.
#include <gtest/gtest.h>

#include "common/under_wine.h"
#include "textunits/TextUnits.h"

namespace {

TEST(CodePageToFontCharset, KnownPairsAndTheDefaultCharset) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's TranslateCharsetInfo pairs code page 65001 with charset 254; Windows has no GDI charset for UTF-8 (platform notes), so 65001 falls to DEFAULT_CHARSET");
  struct Case {
    std::uint32_t codePage;
    std::uint8_t charset;
  } const cases[] = {
      {932, 128}, {1252, 0}, {42, 2}, {1361, 130}, {1250, 238},
      {437, 1},   {65001, 1}, {0, 1}, {0x100000000ull - 1, 1},
      {932 + 0x10000, 1},  // the whole code page counts
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageToFontCharset(c.codePage), c.charset) << c.codePage;
}

TEST(FontCharsetToCodePage, KnownPairsAndTheCurrentDefault) {
  EXPECT_EQ(FontCharsetToCodePage(128), 932u);
  EXPECT_EQ(FontCharsetToCodePage(0), 1252u);
  EXPECT_EQ(FontCharsetToCodePage(238), 1250u);
  const std::uint32_t saved = DefaultAnsiCodePage;
  for (const std::uint8_t rejected : {1, 77, 255}) {
    DefaultAnsiCodePage = 1252;
    EXPECT_EQ(FontCharsetToCodePage(rejected), 1252u);
    DefaultAnsiCodePage = 28591;  // a caller's assignment is what comes back
    EXPECT_EQ(FontCharsetToCodePage(rejected), 28591u);
  }
  DefaultAnsiCodePage = saved;
}

TEST(IsFarEast, ExactlyTheDoubleByteCharsetsAndLocales) {
  for (int charset = 0; charset < 256; ++charset) {
    const bool expected = charset == 128 || charset == 129 || charset == 130 || charset == 134 ||
                          charset == 136;
    EXPECT_EQ(IsFarEastCharSet(static_cast<std::uint8_t>(charset)), expected) << charset;
  }
  struct Case {
    std::uint32_t lcid;
    bool farEast;
  } const cases[] = {
      {0x0404, true},  {0x0411, true},  {0x0412, true},  {0x0804, true},  {0x0C04, true},
      {0x1004, true},  {0x0409, false}, {0x0410, false}, {0x0413, false},
      {0x1404, false},   // Chinese (Macao SAR)
      {0x10411, false},  // Japanese with a sort identifier
      {0x0011, false},   // the neutral Japanese
  };
  for (const Case& c : cases) EXPECT_EQ(IsFarEastLCID(c.lcid), c.farEast) << std::hex << c.lcid;
}

}  // namespace
