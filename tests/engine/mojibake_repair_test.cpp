#include "engine/repair/mojibake_repair.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/repair/readings.h"

namespace quornel::engine::repair {
namespace {

std::string Utf8(std::u16string_view text) {
  std::string out;
  EXPECT_TRUE(EncodeOriginal(Original::kUtf8, text, out));
  return out;
}

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  const ReadingTable* none = nullptr;
  (void)none;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0) c = b & 0x07, n = 4;
    else if (b >= 0xE0) c = b & 0x0F, n = 3;
    else if (b >= 0xC0) c = b & 0x1F, n = 2;
    for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// The garbled forms people meet, as they look.
TEST(MojibakeRepair, RepairsTheCommonWrongReadings) {
  struct Case {
    const char* garbled;
    const char* repaired;
    const char* chain;
  };
  const Case cases[] = {
      {"縺薙ｓ縺ｫ縺｡縺ｯ", "こんにちは", "UTF-8 read as CP932"},
      {"‚±‚ñ‚É‚¿‚Í", "こんにちは", "Shift_JIS read as Windows-1252"},
      // Windows-1252 reads 81 as U+0081, which shows as nothing.
      {"ã\u0081“ã‚“ã\u0081«ã\u0081¡ã\u0081¯", "こんにちは", "UTF-8 read as Windows-1252"},
      {"ƒtƒ@ƒCƒ‹.txt", "ファイル.txt", "Shift_JIS read as Windows-1252"},
      {"âtâ@âCâï.txt", "ファイル.txt", "Shift_JIS read as CP437"},
  };
  for (const Case& c : cases) {
    const Repaired result = RepairText(FromUtf8(c.garbled));
    EXPECT_EQ(Utf8(result.text), c.repaired) << c.garbled;
    ASSERT_EQ(result.changes.size(), 1u) << c.garbled;
    EXPECT_EQ(result.changes[0].chain, c.chain) << c.garbled;
  }
}

}  // namespace
}  // namespace quornel::engine::repair
