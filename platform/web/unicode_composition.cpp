// The canonical composition and decomposition that MB_COMPOSITE and
// WC_COMPOSITECHECK need, from the browser's normalization.
#include "platform/posix/unicode_composition.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/unicode_properties.h"
#include "platform/web/browser_unicode.h"

namespace quornel::platform::detail {

int CanonicalDecomposition(WCHAR u, WCHAR (&out)[kMaxDecomposition]) {
  const std::u16string unit(1, u);
  const std::u16string d = web::NormalizeText(NormalForm::kD, unit);
  if (d == unit || d.size() > kMaxDecomposition) return 0;
  std::copy(d.begin(), d.end(), out);
  return static_cast<int>(d.size());
}

int ComposePair(WCHAR base, WCHAR mark) {
  const std::optional<char32_t> composite = platform::ComposePair(base, mark);
  return composite && *composite <= 0xFFFF ? static_cast<int>(*composite) : -1;
}

// The units whose decomposition starts with a non-zero class (see
// browser_unicode.cpp for how that differs from the unit's own class).
const CombiningSet& Combining() {
  static const CombiningSet set = [] {
    CombiningSet made{};
    for (char32_t u = 0; u < 0x10000; ++u) {
      if ((web::Properties(u) & web::kStarter) == 0) made.bits[u >> 6] |= std::uint64_t{1} << (u & 63);
    }
    return made;
  }();
  return set;
}

}  // namespace quornel::platform::detail
