// TuEastAsianWidth and TuCombiningType over every code point, against ICU's
// lookups of the same properties. The display-width loops call the width once
// per code point, so it must be at least as fast as ICU's; the combining type
// is measured against ICU's general category as a point of reference. Not per
// corpus: the loop walks all of U+0000..U+10FFFF, which weighs every block
// alike instead of favouring the few a Japanese text touches.
#include <unicode/uchar.h>

#include <cstdint>

#include "bench/ratio.h"
#include "textunits/char_properties.h"

namespace quornel::bench {
namespace {

constexpr std::uint32_t kCodePoints = 0x110000;

template <typename Classify>
void EveryCodePoint(benchmark::State& state, Classify classify) {
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::uint32_t cp = 0; cp < kCodePoints; ++cp) sum += classify(cp);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCodePoints);
}

void Register(const char* name, void (*body)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMicrosecond);
}

const bool registered = [] {
  Register("TuEastAsianWidth", [](benchmark::State& state) {
    EveryCodePoint(state, [](std::uint32_t cp) -> std::uint32_t { return TuEastAsianWidth(cp); });
  });
  Register("IcuEastAsianWidth", [](benchmark::State& state) {
    EveryCodePoint(state, [](std::uint32_t cp) -> std::uint32_t {
      return static_cast<std::uint32_t>(
          u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_EAST_ASIAN_WIDTH));
    });
  });
  RegisterRatio("TuEastAsianWidth", "IcuEastAsianWidth", 1.0);

  Register("TuCombiningType", [](benchmark::State& state) {
    EveryCodePoint(state, [](std::uint32_t cp) -> std::uint32_t { return TuCombiningType(cp); });
  });
  // Mn, Mc or Me by ICU's general category: the same question, in ICU's data.
  Register("IcuCombiningMark", [](benchmark::State& state) {
    EveryCodePoint(state, [](std::uint32_t cp) -> std::uint32_t {
      return (U_MASK(u_charType(static_cast<UChar32>(cp))) & U_GC_M_MASK) != 0;
    });
  });
  RegisterRatio("TuCombiningType", "IcuCombiningMark", 0);
  return true;
}();

}  // namespace
}  // namespace quornel::bench
