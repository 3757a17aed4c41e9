// TranslateCharsetInfo: the sixteen code page and charset pairs both ways,
// and the values Windows has no answer for.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/under_wine.h"
#include "platform/winapi.h"

namespace pf = quornel::platform;

namespace {

// TranslateCharsetInfo takes its code page or charset in the pointer value itself, not behind it,
// so the number is cast to a pointer and never dereferenced.
pf::DWORD* AsSource(std::uint32_t value) {
  return reinterpret_cast<pf::DWORD*>(static_cast<std::uintptr_t>(value));
}

struct Pair {
  pf::UINT codePage;
  pf::UINT charset;
};

// The code page and charset pairs; each is looked up from both sides, so the mapping must be
// one-to-one in both directions.
constexpr Pair kPairs[] = {
    {1252, 0},   {42, 2},     {932, 128},  {949, 129},  {1361, 130}, {936, 134},
    {950, 136},  {1253, 161}, {1254, 162}, {1258, 163}, {1255, 177}, {1256, 178},
    {1257, 186}, {1251, 204}, {874, 222},  {1250, 238},
};

TEST(TranslateCharsetInfo, EveryPairBothWays) {
  for (const Pair& pair : kPairs) {
    pf::CHARSETINFO info{};
    ASSERT_EQ(pf::TranslateCharsetInfo(AsSource(pair.codePage), &info, pf::TCI_SRCCODEPAGE),
              pf::TRUE_)
        << pair.codePage;
    EXPECT_EQ(info.ciCharset, pair.charset) << pair.codePage;
    EXPECT_EQ(info.ciACP, pair.codePage);
    EXPECT_NE(info.fs.fsCsb[0], 0u) << "each pair has its code-page bit";

    // Cleared so that the charset-to-code-page call is judged only on what it writes, not on
    // fields left by the call above.
    info = pf::CHARSETINFO{};
    ASSERT_EQ(pf::TranslateCharsetInfo(AsSource(pair.charset), &info, pf::TCI_SRCCHARSET),
              pf::TRUE_)
        << pair.charset;
    EXPECT_EQ(info.ciACP, pair.codePage) << pair.charset;
    EXPECT_EQ(info.ciCharset, pair.charset);
  }
}

TEST(TranslateCharsetInfo, UnknownValuesAndFlagsFail) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8 pairs code page 65001 with charset 254; Windows has no GDI charset for UTF-8 (platform notes)");
  struct Case {
    std::uint32_t value;
    pf::DWORD flags;
    const char* why;
  } const cases[] = {
      {437, pf::TCI_SRCCODEPAGE, "the OEM code page has no charset"},
      {65001, pf::TCI_SRCCODEPAGE, "UTF-8 has no GDI charset"},
      {0, pf::TCI_SRCCODEPAGE, "CP_ACP is not resolved"},
      {1, pf::TCI_SRCCHARSET, "DEFAULT_CHARSET"},
      {77, pf::TCI_SRCCHARSET, "MAC_CHARSET"},
      {255, pf::TCI_SRCCHARSET, "OEM_CHARSET"},
      {999, pf::TCI_SRCCHARSET, "not a charset"},
      {254, pf::TCI_SRCCHARSET, "no GDI charset"},
      {128 + 0x100, pf::TCI_SRCCHARSET, "the whole value counts, not its low byte"},
      {932, 3, "TCI_SRCFONTSIG reads a signature this backend does not have"},
  };
  for (const Case& c : cases) {
    // Filled with 7 beforehand, so a failing call that still wrote a charset is caught.
    pf::CHARSETINFO info{7, 7, {}};
    EXPECT_EQ(pf::TranslateCharsetInfo(AsSource(c.value), &info, c.flags), pf::FALSE_) << c.why;
    EXPECT_EQ(info.ciCharset, 7u) << "left alone on failure: " << c.why;
  }
  // A null output pointer fails even for a code page that has a pair.
  EXPECT_EQ(pf::TranslateCharsetInfo(AsSource(932), nullptr, pf::TCI_SRCCODEPAGE), pf::FALSE_);
}

}  // namespace
