// The canonical composition and decomposition that MB_COMPOSITE and
// WC_COMPOSITECHECK need, taken from ICU's normalization data.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

namespace quornel::platform::detail {

inline constexpr int kMaxDecomposition = 8;

// Writes the full canonical decomposition of `u` to `out` and returns its
// length, or returns 0 when `u` has none.
[[nodiscard]] int CanonicalDecomposition(WCHAR u, WCHAR (&out)[kMaxDecomposition]);

// The precomposed unit for `base` followed by `mark`, or -1 when the pair does
// not compose to a single BMP character.
[[nodiscard]] int ComposePair(WCHAR base, WCHAR mark);

// The UTF-16 units with a non-zero canonical combining class, as a bit set
// made once from ICU's data, so a test per unit is one load.
struct CombiningSet {
  std::uint64_t bits[0x10000 / 64];
  [[nodiscard]] bool Has(WCHAR u) const { return (bits[u >> 6] >> (u & 63)) & 1; }
};
[[nodiscard]] const CombiningSet& Combining();

// Whether `u` has a non-zero canonical combining class.
[[nodiscard]] inline bool IsCombining(WCHAR u) { return Combining().Has(u); }

}  // namespace quornel::platform::detail
