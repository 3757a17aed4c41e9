// A string seen as the character walk: its elements, its grouping, and the
// rules for where a character's last element lies. Shared by the index
// family, the string operations and the width test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textunits/char_scan.h"
#include "textunits/code_page_class.h"
#include "textunits/surrogates.h"
#include "textunits/types.h"

namespace textunits::detail {

// 64-bit intermediate results become 32-bit positions by wrapping.
[[nodiscard]] constexpr std::int32_t Narrow(std::int64_t v) { return static_cast<std::int32_t>(v); }

// Bytes a UTF-8 lead byte (0xC0..0xFF) announces: the first k from 2 to 6
// for which bit 7 - k is clear; 0 for 0xFE and 0xFF, which announce none.
[[nodiscard]] constexpr int Utf8Announced(std::uint8_t b) {
  for (int k = 2; k <= 6; ++k)
    if (((b >> (7 - k)) & 1) == 0) return k;
  return 0;
}

template <typename Unit>
struct Walk {
  const Unit* data;
  std::size_t size;
  Grouping grouping;  // kPairs or kUtf8 (kPairs for UTF-16)
  const LeadClassifier* lead;

  [[nodiscard]] CharCursor<Unit> Cursor() const { return {data, size, grouping, lead}; }
  [[nodiscard]] CharScanner<Unit> Scanner() const { return {data, size, grouping, lead}; }

  // 0-based last element of the character that starts at f, which may lie
  // past the string's end; -1 when it has none (UTF-8 0xFE, 0xFF).
  [[nodiscard]] std::int64_t LastOf(std::size_t f) const {
    const auto at = static_cast<std::int64_t>(f);
    if constexpr (sizeof(Unit) == 2) {
      return IsLeadSurrogate(data[f]) ? at + 1 : at;
    } else {
      const auto b = static_cast<std::uint8_t>(data[f]);
      if (grouping == Grouping::kPairs) return lead->Contains(b) ? at + 1 : at;
      if (b < 0x80) return at;
      const int k = Utf8Announced(b);
      return k == 0 ? -1 : at + k - 1;
    }
  }
};

}  // namespace textunits::detail
