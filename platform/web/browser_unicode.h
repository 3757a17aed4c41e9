// What the web backend learns from the browser's Unicode data: forms of a
// text through String.prototype.normalize, and per code point the
// properties that the quick checks and boundaries need, derived from it.
// Internal to the web backend.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unicode_properties.h"

namespace quornel::platform::web {

// One code point's properties, as bits.
enum PropertyBit : std::uint16_t {
  kYesC = 1 << 0,  // the form's quick check says yes
  kYesD = 1 << 1,
  kYesKC = 1 << 2,
  kYesKD = 1 << 3,
  kStarter = 1 << 4,  // its canonical decomposition starts with class 0
  kMark = 1 << 5,     // general category M
  kBoundaryC = 1 << 6,  // the form has a boundary before it
  kBoundaryD = 1 << 7,
  kBoundaryKC = 1 << 8,
  kBoundaryKD = 1 << 9,
};

[[nodiscard]] std::uint16_t Properties(char32_t c);

// Writes the properties of the 65,536 code points of `plane` to `out`, a
// block of 64 at a time as Properties() makes each block on first use, or
// with `oneByOne` asking each character on its own (slowly: the walk the
// blocks are checked against).
void MakePlaneProperties(int plane, std::uint16_t* out, bool oneByOne);

[[nodiscard]] inline std::uint16_t YesBit(NormalForm form) {
  switch (form) {
    case NormalForm::kC: return kYesC;
    case NormalForm::kD: return kYesD;
    case NormalForm::kKC: return kYesKC;
    case NormalForm::kKD: return kYesKD;
  }
  return 0;
}

[[nodiscard]] inline std::uint16_t BoundaryBit(NormalForm form) {
  switch (form) {
    case NormalForm::kC: return kBoundaryC;
    case NormalForm::kD: return kBoundaryD;
    case NormalForm::kKC: return kBoundaryKC;
    case NormalForm::kKD: return kBoundaryKD;
  }
  return 0;
}

// `text` in the form, unpaired surrogates carried through as they are.
[[nodiscard]] std::u16string NormalizeText(NormalForm form, std::u16string_view text);

// The character's simple uppercase mapping: what toUpperCase() gives when
// that is one code point, else the character itself.
[[nodiscard]] char32_t SimpleUppercase(char32_t c);

}  // namespace quornel::platform::web
