// What the byte-table encoders make once per table: the set of units each
// writes as themselves, and for the AVX-512 path a flat copy of the table
// (256 KiB) from which one gather gives sixteen units' bytes and whether they
// decode back to them; a compress then packs the one or two bytes of each
// character. The path is chosen by the processor switch (simd_level.h); the scalar loop in
// table_codec.h is the reference it must equal.
#include <bit>
#include <map>
#include <memory>
#include <mutex>

#include "platform/posix/table_codec.h"
#include "platform/simd_level.h"

#if defined(QUORNEL_X86_WIDE_PATHS)
#include "platform/common/x86_intrinsics.h"
#define QUORNEL_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt")))
#endif

namespace quornel::platform::detail {

struct FlatTable {
  // Low 16 bits: the bytes as CodePageTable::Encode gives them; bit 16: the
  // unit is not in the table's ExactSet. One entry more, never read as a
  // unit, keeps every gather inside the array.
  std::uint32_t entry[0x10001];
};

namespace {

// What `fill` makes of `table`, made on first use and kept for the process.
template <typename T, typename Fill>
const T& OncePerTable(const CodePageTable& table, Fill&& fill) {
  static std::mutex mutex;
  static std::map<const CodePageTable*, std::unique_ptr<T>> made;
  const std::lock_guard lock(mutex);
  std::unique_ptr<T>& made_for = made[&table];
  if (made_for == nullptr) {
    made_for = std::make_unique<T>();
    fill(*made_for);
  }
  return *made_for;
}

#if defined(QUORNEL_X86_WIDE_PATHS)
const FlatTable& FlatFor(const CodePageTable& table) {
  return OncePerTable<FlatTable>(table, [&](FlatTable& flat) {
    const ExactSet& exact = ExactFor(table);
    for (unsigned u = 0; u < 0x10000; ++u) {
      const auto unit = static_cast<WCHAR>(u);
      flat.entry[u] = table.Encode(unit) | (exact.Has(unit) ? 0u : 0x10000u);
    }
    flat.entry[0x10000] = 0;
  });
}

// Compiled for AVX-512; EncodeSixteenAvx512 below is its entry for callers
// compiled for the baseline, which cannot inline it.
QUORNEL_TARGET_AVX512 char* EncodeSixteenAvx512Kernel(const FlatTable& flat, const WCHAR* units,
                                                      std::uint16_t defaultChar, char* at,
                                                      std::uint64_t& inexact, bool& unmapped) {
  const __m512i u = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(units)));
  const __m512i entries = _mm512_i32gather_epi32(u, flat.entry, 4);
  inexact += static_cast<unsigned>(std::popcount(static_cast<unsigned>(
      _mm512_test_epi32_mask(entries, _mm512_set1_epi32(0x10000)))));
  __m512i bytes = _mm512_and_si512(entries, _mm512_set1_epi32(0xFFFF));
  const __mmask16 missing = _mm512_cmpeq_epi32_mask(bytes, _mm512_set1_epi32(kUnmapped));
  if (missing != 0) {
    unmapped = true;
    bytes = _mm512_mask_blend_epi32(missing, bytes, _mm512_set1_epi32(defaultChar));
  }
  const __mmask16 two = _mm512_cmpgt_epu32_mask(bytes, _mm512_set1_epi32(0xFF));
  // A two-byte character is written lead byte first.
  const __m512i swapped = _mm512_or_si512(_mm512_srli_epi32(bytes, 8),
                                          _mm512_slli_epi32(_mm512_and_si512(bytes, _mm512_set1_epi32(0xFF)), 8));
  const __m512i lanes = _mm512_mask_blend_epi32(two, bytes, swapped);
  const std::uint64_t keep = 0x1111111111111111ull | _pdep_u64(two, 0x2222222222222222ull);
  const __m512i packed = _mm512_maskz_compress_epi8(keep, lanes);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_castsi512_si256(packed));
  return at + 16 + std::popcount(static_cast<unsigned>(two));
}

#endif

}  // namespace

const ExactSet& ExactFor(const CodePageTable& table) {
  return OncePerTable<ExactSet>(table, [&](ExactSet& set) {
    for (unsigned u = 0; u < 0x10000; ++u) {
      const auto unit = static_cast<WCHAR>(u);
      const std::uint16_t bytes = table.Encode(unit);
      const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
      if (surrogate || (bytes != kUnmapped && RoundTrips(table, bytes, unit))) {
        set.bits[u >> 6] |= std::uint64_t{1} << (u & 63);
      }
    }
  });
}

const FlatTable* Avx512TableFor(const CodePageTable& table) {
#if defined(QUORNEL_X86_WIDE_PATHS)
  if (UsesSimd(SimdLevel::kAvx512)) return &FlatFor(table);
#endif
  (void)table;
  return nullptr;
}

char* EncodeSixteenAvx512(const FlatTable& flat, const WCHAR* units, std::uint16_t defaultChar,
                          char* at, std::uint64_t& inexact, bool& unmapped) {
#if defined(QUORNEL_X86_WIDE_PATHS)
  return EncodeSixteenAvx512Kernel(flat, units, defaultChar, at, inexact, unmapped);
#else
  (void)flat, (void)units, (void)defaultChar, (void)inexact, (void)unmapped;
  return at;
#endif
}

}  // namespace quornel::platform::detail
