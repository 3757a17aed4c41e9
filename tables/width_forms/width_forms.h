// The full-width and half-width forms of characters, as Unicode pairs them,
// and the katakana that half-width text writes as a letter and a separate
// voiced mark. gen_width_forms.py writes the arrays (width_forms.cpp);
// LCMapStringW's LCMAP_HALFWIDTH and LCMAP_FULLWIDTH read them.
#pragma once

#include <span>

namespace quornel::platform::widthforms {

// Ａ U+FF21 and A, the ideographic space U+3000 and the space, カ U+30AB and
// ｶ U+FF76. Each unit is in at most one pair, on one side.
struct WidthPair {
  char16_t full;
  char16_t half;
};

// A full-width katakana that is its base letter plus U+3099 or U+309A (ガ =
// カ + U+3099), for a base letter and mark that both have half-width forms.
struct VoicedKana {
  char16_t composed;
  char16_t base;
  char16_t mark;
};

[[nodiscard]] std::span<const WidthPair> WidthPairsByFull();  // sorted by `full`
[[nodiscard]] std::span<const WidthPair> WidthPairsByHalf();  // sorted by `half`
[[nodiscard]] std::span<const VoicedKana> VoicedKatakana();   // sorted by `composed`

}  // namespace quornel::platform::widthforms
