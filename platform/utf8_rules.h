// The strict UTF-8 rules, written once for the project's readers: the
// host's decoder, code page 65001, its streaming decoder and the registry
// file reader. Each decides what an ill-formed or cut sequence means to it
// (a message with the byte offset, U+FFFD, a failed call); what is
// well-formed is decided here. The kernel's plain reference (utf8_kernel.h)
// keeps a loop of its own, as it is the whole decoder where there is no
// vector path and this general reading is slower; a test holds it to these
// rules.
//
// Well-formed sequences:
//   00-7F
//   C2-DF  80-BF
//   E0     A0-BF  80-BF      (E0 80-9F would be overlong)
//   E1-EC  80-BF  80-BF
//   ED     80-9F  80-BF      (ED A0-BF would be a surrogate, D800-DFFF)
//   EE-EF  80-BF  80-BF
//   F0     90-BF  80-BF  80-BF   (F0 80-8F would be overlong)
//   F1-F3  80-BF  80-BF  80-BF
//   F4     80-8F  80-BF  80-BF   (F4 90-BF would be above U+10FFFF)
// C0, C1 (overlong two-byte forms) and F5-FF begin nothing; 80-BF is only
// ever a trail byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quornel::platform {

[[nodiscard]] constexpr bool IsUtf8Trail(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The bytes of a sequence that `lead` begins: 1 to 4, or 0 for a byte that
// begins none (a trail byte, C0, C1, F5-FF).
[[nodiscard]] constexpr std::size_t Utf8LeadLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// The range the byte after `lead` must lie in. Only four leads narrow it
// from 80-BF; the narrowing is what keeps out overlong forms, encoded
// surrogates and values above U+10FFFF, so the bytes after the second need
// no check but being trail bytes.
struct Utf8ByteRange {
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
};
[[nodiscard]] constexpr Utf8ByteRange Utf8SecondByteRange(std::uint8_t lead) {
  switch (lead) {
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return {};
  }
}

// What begins at s[0..n): exactly one of
// - well-formed: `length` (1-4) bytes decoding to `value`;
// - cut by the end: every byte there may begin a well-formed sequence, and
//   `needed` more bytes would finish it;
// - ill-formed: neither, `length` and `needed` both 0.
// `prefix` is how many bytes begin some well-formed sequence (Unicode's
// "maximal subpart"): the whole sequence, all n bytes of a cut one, or for
// an ill-formed one the lead and the trail bytes it allowed before the fault
// (at least 1, the lead, even when it begins nothing).
struct Utf8Sequence {
  std::size_t length = 0;
  std::size_t needed = 0;
  std::size_t prefix = 0;
  char32_t value = 0;

  [[nodiscard]] constexpr bool WellFormed() const { return length != 0; }
  [[nodiscard]] constexpr bool Cut() const { return needed != 0; }
  [[nodiscard]] constexpr bool IllFormed() const { return length == 0 && needed == 0; }
};

// Reads the sequence at s[0..n). An empty input counts as cut (one byte
// needed). A fault among the bytes there wins over the cut: E0 80 is
// ill-formed, not a sequence waiting for its third byte.
[[nodiscard]] constexpr Utf8Sequence ReadUtf8Sequence(const std::uint8_t* s, std::size_t n) {
  if (n == 0) return {.needed = 1};
  const std::uint8_t lead = s[0];
  const std::size_t length = Utf8LeadLength(lead);
  if (length == 0) return {.prefix = 1};
  if (length == 1) return {.length = 1, .prefix = 1, .value = lead};
  const Utf8ByteRange second = Utf8SecondByteRange(lead);
  char32_t value = lead & (0x7Fu >> length);
  std::size_t k = 1;
  for (; k < length && k < n; ++k) {
    const std::uint8_t b = s[k];
    const bool allowed = k == 1 ? b >= second.low && b <= second.high : IsUtf8Trail(b);
    if (!allowed) return {.prefix = k};
    value = value << 6 | (b & 0x3Fu);
  }
  if (k < length) return {.needed = length - k, .prefix = k};
  return {.length = length, .prefix = length, .value = value};
}

}  // namespace quornel::platform
