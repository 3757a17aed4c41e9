#include "platform/simd_level.h"

#include <algorithm>

namespace quornel::platform {

SimdLevel ProcessorSimdLevel() {
#if defined(QUORNEL_X86_WIDE_PATHS)
  static const SimdLevel level = [] {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (!avx2) return SimdLevel::kSse2;
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
    return avx512 ? SimdLevel::kAvx512 : SimdLevel::kAvx2;
  }();
  return level;
#elif defined(__SSE2__)
  // WebAssembly built with -msse2 -msimd128: the 128-bit vectors are part
  // of the module, which loads only where they run, so there is nothing to
  // ask.
  return SimdLevel::kSse2;
#else
  return SimdLevel::kScalar;
#endif
}

namespace detail {
std::atomic<SimdLevel> simdLevelInUse{ProcessorSimdLevel()};
}  // namespace detail

}  // namespace quornel::platform

namespace quornel::platform::testing {

SimdLevel LimitSimdLevel(SimdLevel cap) {
  return detail::simdLevelInUse.exchange(std::min(cap, ProcessorSimdLevel()));
}

}  // namespace quornel::platform::testing
