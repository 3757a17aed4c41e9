// Runs code at each vector level this processor has, through the one
// processor switch every block loop reads.
#pragma once

#include <string>
#include <vector>

#include "platform/simd_level.h"

namespace quornel::testing {

// The levels this processor runs, lowest first (kScalar always; SSE2 and up
// on x86-64).
inline std::vector<platform::SimdLevel> SimdLevelsHere() {
  std::vector<platform::SimdLevel> levels;
  for (auto level = platform::SimdLevel::kScalar;; level = static_cast<platform::SimdLevel>(
                                                       static_cast<int>(level) + 1)) {
    levels.push_back(level);
    if (level >= platform::ProcessorSimdLevel()) break;
  }
  return levels;
}

inline std::string SimdLevelName(platform::SimdLevel level) {
  switch (level) {
    case platform::SimdLevel::kScalar:
      return "scalar";
    case platform::SimdLevel::kSse2:
      return "sse2";
    case platform::SimdLevel::kAvx2:
      return "avx2";
    case platform::SimdLevel::kAvx512:
      return "avx512";
  }
  return "?";
}

// Holds the loops to `level` (or below, where the processor has less) while
// it lives.
class ScopedSimdLevel {
 public:
  explicit ScopedSimdLevel(platform::SimdLevel level)
      : before_(platform::testing::LimitSimdLevel(level)) {}
  ~ScopedSimdLevel() { platform::testing::LimitSimdLevel(before_); }
  ScopedSimdLevel(const ScopedSimdLevel&) = delete;
  ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;

 private:
  platform::SimdLevel before_;
};

}  // namespace quornel::testing
