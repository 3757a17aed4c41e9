// East Asian width and combining class, each one two-level table lookup over
// the generated tables (tables/unicode/gen_unicode_tables.py). The width runs
// once per code point in the display-width loops, so it costs a bound check
// and two dependent loads: no search, no branch on the class.
#include "textunits/char_properties.h"

#include "tables/unicode/char_property_tables.h"
#include "textunits/char_property_ordinals.h"

using namespace textunits::tables;

// No ASCII shortcut: block 0 and its stage-1 byte stay in the first-level
// cache in any text that is mostly ASCII, and a shortcut would add a branch
// for the kana and kanji that make up Japanese text.
TEastAsianWidth TuEastAsianWidth(std::uint32_t codePoint) {
  if (codePoint >= kWidthTableEnd) return eawNeutral;
  const unsigned block = kWidthStage1[codePoint >> kBlockShift];
  return static_cast<TEastAsianWidth>(
      kWidthBlocks[(block << kBlockShift) | (codePoint & ((1u << kBlockShift) - 1))]);
}

TCombiningType TuCombiningType(std::uint32_t codePoint) {
  if (codePoint >= kCombiningTableEnd) return ctBase;
  constexpr unsigned kWordsPerBlock = (1u << kBlockShift) / 64;
  const unsigned block = kCombiningStage1[codePoint >> kBlockShift];
  const std::uint64_t word =
      kCombiningBits[block * kWordsPerBlock + ((codePoint >> 6) & (kWordsPerBlock - 1))];
  return static_cast<TCombiningType>((word >> (codePoint & 63)) & 1);
}
