// The fast middle of every UTF-8 conversion in the project: UTF-8 to UTF-16
// over runs of ASCII and well-formed two- and three-byte sequences (nearly
// all of Japanese prose), and UTF-16 to UTF-8 over runs of non-surrogate
// units. Anything else stops a run: a four-byte sequence, a surrogate, a byte
// that is ill-formed under any rule, a sequence cut by the end of the input.
// The caller's own rules decide what that spot means, take it, and call the
// kernel again; since a run holds only text that every caller decodes the
// same way, the callers keep their results exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quornel::platform {

struct Utf8Progress {
  std::size_t read = 0;     // input elements taken
  std::size_t written = 0;  // output elements written (or that would be)
};

// One implementation of the kernel. Buffer sizes: `decode` may write up to
// `n` units, `encode` up to 3 * `n` bytes, whatever they return.
struct Utf8KernelPath {
  const char* name;
  Utf8Progress (*decode)(const std::uint8_t* src, std::size_t n, char16_t* dst);
  Utf8Progress (*countDecoded)(const std::uint8_t* src, std::size_t n);
  Utf8Progress (*encode)(const char16_t* src, std::size_t n, std::uint8_t* dst);
  Utf8Progress (*countEncoded)(const char16_t* src, std::size_t n);
};

// The plain loops every vector path must agree with.
[[nodiscard]] const Utf8KernelPath& Utf8KernelReference();
// Every vector path this processor can run (SSE2, then AVX2, then AVX-512 with
// BW, VBMI and VBMI2 when present).
[[nodiscard]] std::span<const Utf8KernelPath> Utf8KernelVectorPaths();
// The path the processor switch picks (simd_level.h).
[[nodiscard]] const Utf8KernelPath& Utf8Kernel();

// UTF-8 to UTF-16 from src[0..n) into dst (room for n units).
[[nodiscard]] inline Utf8Progress DecodeUtf8Run(const std::uint8_t* src, std::size_t n,
                                                char16_t* dst) {
  return Utf8Kernel().decode(src, n, dst);
}
// The same run as DecodeUtf8Run, only counting the units.
[[nodiscard]] inline Utf8Progress CountUtf8Run(const std::uint8_t* src, std::size_t n) {
  return Utf8Kernel().countDecoded(src, n);
}
// UTF-16 to UTF-8 from src[0..n) into dst (room for 3 * n bytes).
[[nodiscard]] inline Utf8Progress EncodeUtf8Run(const char16_t* src, std::size_t n,
                                                std::uint8_t* dst) {
  return Utf8Kernel().encode(src, n, dst);
}
// The same run as EncodeUtf8Run, only counting the bytes.
[[nodiscard]] inline Utf8Progress CountUtf16Run(const char16_t* src, std::size_t n) {
  return Utf8Kernel().countEncoded(src, n);
}

}  // namespace quornel::platform
