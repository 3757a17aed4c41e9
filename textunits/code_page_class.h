// The three classes of code page the element model knows, and the lead-byte
// classifier the walks use.
#pragma once

#include <cstdint>

#include "textunits/types.h"

namespace textunits::detail {

// How the elements of a string group into characters.
enum class Grouping : std::uint8_t {
  kSingle,  // every element a character
  kPairs,   // a lead (lead byte, high surrogate) takes the next element along
  kUtf8,    // 0xC0..0xFF start a sequence, 0x80..0xBF continue one
};

// A lead-byte set, also held as a few inclusive ranges so that a block of
// bytes is tested with vector compares. The platform reports at most six
// ranges; a hand-made set with more than kMaxRanges is tested byte by byte.
struct LeadClassifier {
  static constexpr int kMaxRanges = 8;

  TLeadBytes set{};
  int rangeCount = 0;  // -1: too many ranges for the vector test
  std::uint8_t lo[kMaxRanges] = {};
  std::uint8_t span[kMaxRanges] = {};  // hi - lo

  LeadClassifier() = default;
  explicit LeadClassifier(const TLeadBytes& leadBytes);

  [[nodiscard]] bool Contains(std::uint8_t b) const { return set.Contains(b); }
};

struct CodePageClass {
  Grouping grouping = Grouping::kSingle;
  LeadClassifier lead;
};

// The class of `codePage` as given (a 0 is resolved the way TuGetLeadBytes
// resolves it): 65001 is UTF-8, a code page with lead bytes double-byte,
// anything else single-byte.
[[nodiscard]] CodePageClass ClassifyCodePage(std::uint32_t codePage);

// The code page a byte-string routine works in: the argument, or the
// string's own when the argument is 0.
[[nodiscard]] std::uint32_t ResolveCodePage(const ByteString& s, std::uint32_t codePage);

inline constexpr std::uint32_t kUtf8CodePage = 65001;

}  // namespace textunits::detail
