// Sort keys against ICU's collator for the same locale.
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/support/lcmap_calls.h"
#include "platform/winapi.h"

namespace {

namespace pf = quornel::platform;
using quornel::testing::Hex;
using quornel::testing::KeyW;
using quornel::testing::Sign;

constexpr pf::LCID kJapanese = 0x0411;

TEST(LCMapString, SortKeysCompareAsTheLocaleOrders) {
  // ä and ö sort after z in Swedish only; あ ア ｱ differ in Japanese only
  // beyond ICU's default strength, and the keys tell them apart as Windows'
  // keys do.
  const std::u16string texts[] = {
      u"a",      u"A",      u"ab", u"b", u"\u3042", u"\u30A2", u"\uFF71", u"\u304B", u"\u304C",
      u"\u4E9C", u"\u00E9", u"e",  u"z", u"1",      u"10",     u"\u00E4", u"\u00F6",
  };
  struct Locale {
    pf::LCID lcid;
    const char* icuName;
  } const locales[] = {{kJapanese, "ja"}, {pf::LOCALE_INVARIANT, ""}, {0x041D, "sv"}};
  for (const Locale& locale : locales) {
    SCOPED_TRACE(locale.lcid);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, decltype(&ucol_close)> collator(
        ucol_open(locale.icuName, &status), &ucol_close);
    ASSERT_TRUE(U_SUCCESS(status));
    ucol_setStrength(collator.get(), UCOL_IDENTICAL);
    std::vector<std::vector<std::uint8_t>> keys;
    for (const auto& t : texts) keys.push_back(KeyW(locale.lcid, t));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      ASSERT_FALSE(keys[i].empty());
      EXPECT_EQ(keys[i].back(), 0) << "a key ends in its zero byte";
      for (std::size_t j = 0; j < std::size(texts); ++j) {
        const int expected =
            ucol_strcoll(collator.get(), texts[i].data(), static_cast<int>(texts[i].size()),
                         texts[j].data(), static_cast<int>(texts[j].size()));
        const int got = std::strcmp(reinterpret_cast<const char*>(keys[i].data()),
                                    reinterpret_cast<const char*>(keys[j].data()));
        EXPECT_EQ(Sign(got), Sign(expected)) << Hex(texts[i]) << "vs " << Hex(texts[j]);
      }
    }
  }
}

}  // namespace
