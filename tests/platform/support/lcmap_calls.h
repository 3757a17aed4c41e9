// Small helpers of the LCMapString tests: a text in hex and a sort key by
// the wide call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi.h"

namespace quornel::testing {

inline std::string Hex(std::u16string_view text) {
  std::string out;
  char cell[8];
  for (const char16_t u : text) {
    std::snprintf(cell, sizeof cell, "%04X ", static_cast<unsigned>(u));
    out += cell;
  }
  return out;
}

inline std::vector<std::uint8_t> KeyW(platform::LCID locale, std::u16string_view text, platform::DWORD extra = 0) {
  const int n = platform::LCMapStringW(locale, platform::LCMAP_SORTKEY | extra, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  EXPECT_GT(n, 0);
  if (n <= 0) return {};
  std::vector<std::uint8_t> key(static_cast<std::size_t>(n));
  // The destination is counted in bytes even by the W call.
  EXPECT_EQ(
      platform::LCMapStringW(locale, platform::LCMAP_SORTKEY | extra, text.data(),
                       static_cast<int>(text.size()), reinterpret_cast<char16_t*>(key.data()), n),
      n);
  return key;
}

inline int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace quornel::testing
