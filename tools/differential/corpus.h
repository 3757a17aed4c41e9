// The texts every entry point is given: the bundled sample, line by line and
// whole, and a generated Japanese and mixed-script corpus. Everything here is
// built by this program's own code (no platform call), so both builds start
// from the same units and bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace differential {

struct CorpusLine {
  std::string name;  // "sample:3", "kana:hiragana", "mixed:17", ...
  std::u16string text;
};

// The sample's lines (named sample:1, ...), the sample whole (sample:all),
// then the generated lines. No line holds U+0000: the host protocol's text
// is zero-terminated.
[[nodiscard]] std::vector<CorpusLine> BuildCorpus(std::u16string_view sample);

// Strict UTF-8 to UTF-16, for reading the sample; false on ill-formed input.
[[nodiscard]] bool DecodeUtf8(std::string_view bytes, std::u16string& out);

// UTF-8 of UTF-16 text; a lone surrogate is written as its own three bytes
// (ED A0 80 for U+D800), which is ill-formed UTF-8 on purpose.
[[nodiscard]] std::string EncodeUtf8Loosely(std::u16string_view text);

// Byte strings for the element routines of one code page: pseudo-random
// mixes of ASCII, lead-byte-range and arbitrary bytes (no zero byte but in
// the one string that has a zero inside it).
[[nodiscard]] std::vector<std::string> ByteCorpus(std::uint32_t codePage);

// A deterministic generator (a 64-bit linear congruential one), so that the
// "random" inputs are the same on every build.
class Lcg {
 public:
  explicit Lcg(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

}  // namespace differential
