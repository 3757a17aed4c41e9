// Every character the vendor-table code pages hold goes through the
// library's conversions and back unchanged: UTF-16 and UTF-8 to each code
// page and back, all of the repertoire in one text.
#include <gtest/gtest.h>

#include <string>

#include "platform/winapi.h"
#include "textunits/TextUnits.h"

namespace qp = quornel::platform;

namespace {

constexpr std::uint32_t kVendorCodePages[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                                              1253, 1254, 1255, 1256, 1257, 1258, 1361};

// The units a code page holds: those that come back as themselves from one
// conversion there and back, without best fit.
std::u16string Repertoire(std::uint32_t cp) {
  std::u16string held;
  for (std::uint32_t u = 1; u < 0x10000; ++u) {
    if (u >= 0xD800 && u < 0xE000) continue;
    const char16_t unit = static_cast<char16_t>(u);
    char bytes[4];
    qp::BOOL usedDefault = qp::FALSE_;
    const int n = qp::WideCharToMultiByte(cp, qp::WC_NO_BEST_FIT_CHARS, &unit, 1, bytes, sizeof bytes,
                                          nullptr, &usedDefault);
    if (n <= 0 || usedDefault) continue;
    char16_t back[2];
    const int m = qp::MultiByteToWideChar(cp, 0, bytes, n, back, 2);
    if (m == 1 && back[0] == unit) held.push_back(unit);
  }
  return held;
}

TEST(ConversionRoundTrip, EveryCharacterOfEveryVendorCodePage) {
  for (const std::uint32_t cp : kVendorCodePages) {
    const std::u16string text = Repertoire(cp);
    SCOPED_TRACE(testing::Message() << "code page " << cp << ", " << text.size() << " characters");
    ASSERT_GT(text.size(), 100u);
    const ByteString bytes = UTF16ToAnsi(text, cp);
    EXPECT_EQ(AnsiToUTF16(bytes, cp), text);
    const ByteString utf8 = UTF16ToUTF8(text);
    const ByteString ansi = UTF8ToAnsi(utf8, cp);
    EXPECT_EQ(ansi.bytes(), bytes.bytes());
    EXPECT_EQ(AnsiToUTF8(ansi, cp), utf8);
    EXPECT_EQ(UTF8ToUTF32(utf8), UTF16ToUTF32(text)) << "the codec agrees on well-formed text";
    EXPECT_EQ(UTF32ToUTF8(UTF16ToUTF32(text)).bytes(), utf8.bytes());
  }
}

}  // namespace
