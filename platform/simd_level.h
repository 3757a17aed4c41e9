// Which vector paths this processor takes: the one switch every block loop
// of the project reads (the UTF-8 kernel, the terminator scan, the table
// encoder, the library's element screens, the host's UTF-16 blocks), so a
// test can force each path on one machine through one seam.
#pragma once

#include <atomic>

// Defined where the AVX2 and AVX-512 paths compile: x86-64, whose compilers
// build functions marked target("avx2") beside the baseline, for the switch
// below to pick at run time. The 128-bit paths need only __SSE2__, which the
// web build has too (-msse2 -msimd128): emscripten maps the SSE2 intrinsics
// onto WebAssembly's vectors, but its headers (3.1.6) have no 256- or
// 512-bit ones, and a module cannot ask the processor for more anyway.
#if defined(__x86_64__)
#define QUORNEL_X86_WIDE_PATHS 1
#endif

namespace quornel::platform {

// Levels of the instruction set the loops are written for, lowest first.
//  kSse2   the x86-64 baseline, and WebAssembly's 128-bit vectors where the
//          build maps SSE2 to them;
//  kAvx2   AVX2 and POPCNT;
//  kAvx512 AVX-512 F, BW, VL, VBMI and VBMI2 with BMI2 and POPCNT.
// Elsewhere (aarch64, ...) every loop takes its plain path: kScalar.
enum class SimdLevel : unsigned char { kScalar, kSse2, kAvx2, kAvx512 };

// The highest level this processor runs, found once.
[[nodiscard]] SimdLevel ProcessorSimdLevel();

namespace detail {
extern std::atomic<SimdLevel> simdLevelInUse;
}  // namespace detail

// The level the loops take now: the processor's, unless a test lowered it.
[[nodiscard]] inline SimdLevel SimdLevelInUse() {
  return detail::simdLevelInUse.load(std::memory_order_relaxed);
}
[[nodiscard]] inline bool UsesSimd(SimdLevel level) { return SimdLevelInUse() >= level; }

}  // namespace quornel::platform

namespace quornel::platform::testing {

// Makes the loops take no level above `cap` (never above the processor's);
// returns the level in use before. LimitSimdLevel(SimdLevel::kAvx512)
// gives back the processor's own.
SimdLevel LimitSimdLevel(SimdLevel cap);

}  // namespace quornel::platform::testing
