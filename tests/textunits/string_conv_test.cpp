// TuStrConv: mapped strings of the size the platform announces, the argument
// itself back on a refusal, DefaultLCID for locale 0, and sort keys in a
// UTF-16 result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/winapi.h"
#include "textunits/TextUnits.h"

namespace pf = quornel::platform;

namespace {

constexpr std::uint32_t kJapanese = 0x0411;
constexpr std::uint32_t kTurkish = 0x041F;

TEST(TuStrConv, MapsWithTheLengthThePlatformAnnounces) {
  struct Case {
    std::uint32_t flags;
    UnicodeString in, out;
    const char* why;
  } const cases[] = {
      {pf::LCMAP_KATAKANA, u"\u304B\u30AB", u"\u30AB\u30AB", "か → カ"},
      {pf::LCMAP_HALFWIDTH, u"\u30AC\u30D1", u"\uFF76\uFF9E\uFF8A\uFF9F", "ガ パ: longer"},
      {pf::LCMAP_FULLWIDTH, u"\uFF76\uFF9E\uFF8A\uFF9F", u"\u30AC\u30D1", "ｶﾞ ﾊﾟ: shorter"},
      {pf::LCMAP_UPPERCASE, UnicodeString(u"a\0b", 3), UnicodeString(u"A\0B", 3),
       "the whole length, embedded zero units too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(TuStrConv(c.in, c.flags, kJapanese), c.out);
  }
}

TEST(TuStrConv, RefusalGivesTheArgumentBack) {
  const UnicodeString text = u"\u304Bx";
  EXPECT_EQ(TuStrConv(text, 0, kJapanese), text) << "no flags";
  EXPECT_EQ(TuStrConv(text, pf::LCMAP_HIRAGANA | pf::LCMAP_KATAKANA, kJapanese), text);
  EXPECT_EQ(TuStrConv(text, pf::LCMAP_UPPERCASE, 0x9999), text) << "unknown locale";
  EXPECT_EQ(TuStrConv(UnicodeString(), pf::LCMAP_UPPERCASE, kJapanese), UnicodeString())
      << "the platform refuses a length of 0";

  // A byte string comes back itself, with its own tag, not the process default.
  const ByteString bytes("\x82\xA9", 1252);
  const ByteString refused = TuStrConv(bytes, pf::LCMAP_BYTEREV, kJapanese);
  EXPECT_EQ(refused.bytes(), bytes.bytes());
  EXPECT_EQ(refused.tag(), 1252);
  EXPECT_TRUE(TuStrConv(ByteString(), pf::LCMAP_UPPERCASE, kJapanese).empty());
}

// The bytes are read in the locale's code page whatever the tag says, and the
// result is tagged with the process default code page.
TEST(TuStrConv, ByteStringsGoThroughTheLocalesCodePage) {
  const ByteString ka("\x82\xA9", 1252);  // か in 932, though tagged otherwise
  const ByteString mapped = TuStrConv(ka, pf::LCMAP_KATAKANA | pf::LCMAP_HALFWIDTH, kJapanese);
  EXPECT_EQ(mapped.bytes(), "\xB6");
  EXPECT_EQ(mapped.tag(), TuProcessDefaultCodePage());

  const ByteString russian("\xE0\xFF", 1251);  // а я in 1251
  EXPECT_EQ(TuStrConv(russian, pf::LCMAP_UPPERCASE, 0x0419).bytes(), "\xC0\xDF");
}

TEST(TuStrConv, LocaleZeroMeansDefaultLCID) {
  const std::uint32_t saved = DefaultLCID;
  const std::uint32_t flags = pf::LCMAP_UPPERCASE | pf::LCMAP_LINGUISTIC_CASING;
  DefaultLCID = kTurkish;
  EXPECT_EQ(TuStrConv(UnicodeString(u"i"), flags), u"\u0130");
  EXPECT_EQ(TuStrConv(ByteString("i", 1254), flags).bytes(), "\xDD") << "İ in 1254";
  DefaultLCID = kJapanese;
  EXPECT_EQ(TuStrConv(UnicodeString(u"i"), flags), u"I");
  DefaultLCID = saved;
}

// The platform counts a sort key in bytes, so a UTF-16 result of that many
// units holds the key in its first bytes, and the units past them stay zero.
TEST(TuStrConv, SortKeyFillsTheFirstHalfOfTheResult) {
  const UnicodeString texts[] = {u"a", u"ab", u"b", u"\u3042", u"\u4E9C"};  // in Japanese order
  std::string previous;
  for (const UnicodeString& text : texts) {
    SCOPED_TRACE(&text - texts);
    const int bytes = pf::LCMapStringW(kJapanese, pf::LCMAP_SORTKEY, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
    ASSERT_GT(bytes, 1);
    const UnicodeString key = TuStrConv(text, pf::LCMAP_SORTKEY, kJapanese);
    ASSERT_EQ(key.size(), static_cast<std::size_t>(bytes)) << "as many units as key bytes";

    const std::string view(reinterpret_cast<const char*>(key.data()),
                           static_cast<std::size_t>(bytes));
    EXPECT_EQ(view.find('\0'), static_cast<std::size_t>(bytes - 1))
        << "the key ends in its zero byte";
    for (std::size_t i = (static_cast<std::size_t>(bytes) + 1) / 2; i < key.size(); ++i) {
      EXPECT_EQ(key[i], 0) << "unit " << i << " is past the key";
    }
    EXPECT_LT(previous, view);
    previous = view;
  }
}

}  // namespace
