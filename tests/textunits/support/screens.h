// Runs a test once with the screen the processor picks and, where that is
// the AVX2 one, once more with the baseline screen, so both paths of the
// block walks are held to the same expectations on one machine.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/simd_levels.h"
#include "platform/simd_level.h"

namespace testing_support {

class BothScreens : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    using quornel::platform::SimdLevel;
    if (GetParam() && quornel::platform::ProcessorSimdLevel() < SimdLevel::kAvx2) GTEST_SKIP() << "no AVX2 on this processor";
    level_.emplace(GetParam() ? SimdLevel::kAvx512 : SimdLevel::kSse2);
  }
  void TearDown() override { level_.reset(); }

 private:
  std::optional<quornel::testing::ScopedSimdLevel> level_;
};

inline std::string ScreenName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Avx2" : "Sse2";
}

}  // namespace testing_support

// Instantiates a fixture derived from BothScreens for both screens.
#define QUORNEL_BOTH_SCREENS(Fixture)                                               \
  INSTANTIATE_TEST_SUITE_P(Screen, Fixture, ::testing::Values(true, false), \
                           testing_support::ScreenName)
