// mlang.dll, the multi-language conversion service: its size queries, its
// results and the counts it writes back.
#include <gtest/gtest.h>

#include <string>

#include "common/under_wine.h"
#include "platform/winapi.h"

namespace pf = quornel::platform;

namespace {

class Mlang : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = pf::LoadLibraryW(u"MLANG.DLL");
    ASSERT_NE(module_, nullptr);
    toUnicode_ = reinterpret_cast<pf::ConvertINetMultiByteToUnicodeProc>(
        pf::GetProcAddress(module_, "ConvertINetMultiByteToUnicode"));
    fromUnicode_ = reinterpret_cast<pf::ConvertINetUnicodeToMultiByteProc>(
        pf::GetProcAddress(module_, "ConvertINetUnicodeToMultiByte"));
    convert_ = reinterpret_cast<pf::ConvertINetStringProc>(
        pf::GetProcAddress(module_, "ConvertINetString"));
    ASSERT_NE(toUnicode_, nullptr);
    ASSERT_NE(fromUnicode_, nullptr);
    ASSERT_NE(convert_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) pf::FreeLibrary(module_);
  }

  pf::HMODULE module_ = nullptr;
  pf::ConvertINetMultiByteToUnicodeProc toUnicode_ = nullptr;
  pf::ConvertINetUnicodeToMultiByteProc fromUnicode_ = nullptr;
  pf::ConvertINetStringProc convert_ = nullptr;
};

TEST_F(Mlang, ConvertsEachWayWithTheCountsWrittenBack) {
  pf::DWORD mode = 0;
  const std::string sjis = "a\x82\xA0\x81\x60";  // a あ ～
  int sourceCount = static_cast<int>(sjis.size());
  char16_t wide[16] = {};
  int wideCount = 16;
  ASSERT_EQ(toUnicode_(&mode, 932, sjis.data(), &sourceCount, wide, &wideCount), pf::S_OK);
  EXPECT_EQ(std::u16string(wide, static_cast<std::size_t>(wideCount)), u"a\u3042\uFF5E");
  EXPECT_EQ(sourceCount, 5);

  sourceCount = wideCount;
  char bytes[16] = {};
  int byteCount = 16;
  ASSERT_EQ(fromUnicode_(&mode, 932, wide, &sourceCount, bytes, &byteCount), pf::S_OK);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(byteCount)), sjis);

  // Between two code pages, through UTF-16: あ from Shift_JIS to UTF-8.
  sourceCount = 2;
  byteCount = 16;
  ASSERT_EQ(convert_(&mode, 932, 65001, "\x82\xA0", &sourceCount, bytes, &byteCount), pf::S_OK);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(byteCount)), "\xE3\x81\x82");
  EXPECT_EQ(mode, 0u);
}

TEST_F(Mlang, NullDestinationAsksForTheSize) {
  pf::DWORD mode = 0;
  int sourceCount = 3;
  int count = 0;
  EXPECT_EQ(toUnicode_(&mode, 65001, "\xE3\x81\x82", &sourceCount, nullptr, &count), pf::S_OK);
  EXPECT_EQ(count, 1);
  sourceCount = 2;
  count = 0;
  EXPECT_EQ(fromUnicode_(&mode, 65001, u"\u3042b", &sourceCount, nullptr, &count), pf::S_OK);
  EXPECT_EQ(count, 4);
  sourceCount = 2;
  count = 0;
  EXPECT_EQ(convert_(&mode, 932, 65001, "\x82\xA0", &sourceCount, nullptr, &count), pf::S_OK);
  EXPECT_EQ(count, 3);
}

// A destination one element short must fail and leave it untouched: a cut
// text reported as success would lose the end of it silently.
TEST_F(Mlang, TooSmallDestinationFailsAndWritesNothing) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's mlang writes the first units into a destination too small; Windows writes nothing and fails");
  pf::DWORD mode = 0;
  int sourceCount = 3;
  char16_t wide[2] = {u'x', u'x'};
  int count = 2;
  EXPECT_EQ(toUnicode_(&mode, 932, "abc", &sourceCount, wide, &count), pf::E_FAIL);
  EXPECT_EQ(wide[0], u'x');
  EXPECT_EQ(count, 2);

  sourceCount = 1;
  char bytes[2] = {'x', 'x'};
  count = 2;
  EXPECT_EQ(fromUnicode_(&mode, 65001, u"\u3042", &sourceCount, bytes, &count), pf::E_FAIL);
  EXPECT_EQ(bytes[0], 'x');

  sourceCount = 2;
  count = 2;
  EXPECT_EQ(convert_(&mode, 932, 65001, "\x82\xA0", &sourceCount, bytes, &count), pf::E_FAIL);
  EXPECT_LT(pf::E_FAIL, 0);
}

TEST_F(Mlang, RefusedArgumentsAndCodePages) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's ConvertINetString returns S_OK for an unknown code page 12345; Windows returns E_FAIL");
  pf::DWORD mode = 0;
  char16_t wide[8];
  char bytes[8];
  int count = 8;
  int sourceCount = 1;
  // Unknown code pages.
  EXPECT_EQ(toUnicode_(&mode, 12345, "a", &sourceCount, wide, &count), pf::E_FAIL);
  EXPECT_EQ(fromUnicode_(&mode, 12345, u"a", &sourceCount, bytes, &count), pf::E_FAIL);
  EXPECT_EQ(convert_(&mode, 932, 12345, "a", &sourceCount, bytes, &count), pf::E_FAIL);
  // Missing counts, and negative counts other than -1.
  EXPECT_EQ(toUnicode_(&mode, 932, "a", nullptr, wide, &count), pf::E_INVALIDARG);
  EXPECT_EQ(toUnicode_(&mode, 932, "a", &sourceCount, wide, nullptr), pf::E_INVALIDARG);
  sourceCount = -2;
  EXPECT_EQ(fromUnicode_(&mode, 932, u"a", &sourceCount, bytes, &count), pf::E_INVALIDARG);
  // -1: up to the terminator, which is not converted.
  sourceCount = -1;
  count = 8;
  ASSERT_EQ(convert_(&mode, 932, 932, "ab", &sourceCount, bytes, &count), pf::S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(sourceCount, 2);
}

TEST_F(Mlang, EmptySourceSucceedsWithNothingWritten) {
  pf::DWORD mode = 0;
  int sourceCount = 0;
  char16_t wide[1];
  int count = 0;
  EXPECT_EQ(toUnicode_(&mode, 932, "", &sourceCount, wide, &count), pf::S_OK);
  EXPECT_EQ(count, 0);
  char bytes[4];
  count = 4;
  EXPECT_EQ(convert_(&mode, 932, 65001, "", &sourceCount, bytes, &count), pf::S_OK);
  EXPECT_EQ(count, 0);
}

}  // namespace
