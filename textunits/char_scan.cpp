// The AVX2 forms of the block tests in char_scan.h: the same bits, 32 bytes
// or 16 units a compare.
#include "textunits/char_scan.h"

#include "platform/common/x86_intrinsics.h"

namespace textunits::detail {

#if defined(QUORNEL_X86_WIDE_PATHS)

// Each of the two passes tests 32 bytes, so bit k of pass k lands at 32 * k + k; the movemask
// result goes through uint32_t first, since a set bit 31 would otherwise sign-extend into the
// upper half.
__attribute__((target("avx2"))) RawBits ByteBitsAvx2(const std::uint8_t* p, Grouping grouping,
                                                     const LeadClassifier& lead) {
  RawBits bits{0, 0};
  for (int k = 0; k < 2; ++k) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    bits.zeros |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                      _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_setzero_si256()))))
                  << (32 * k);
    __m256i marks;
    if (grouping == Grouping::kUtf8) {
      // AVX2 has no signed byte less-than, so -64 > x stands in for the SSE2 x < -64.
      marks = _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), x);  // 0x80..0xBF
    } else {
      marks = _mm256_setzero_si256();
      // A byte x is in range r when x - lo wraps to at most span: min(d, span) == d. With lo 0x81
      // and span 0x1E, 0x90 gives d 0x0F and is marked; 0x70 gives 0xEF and is not. With
      // rangeCount -1 no range runs, which is why ChooseBlockBits keeps such sets off this path.
      for (int r = 0; r < lead.rangeCount; ++r) {
        const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(lead.lo[r])));
        marks = _mm256_or_si256(
            marks, _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(lead.span[r]))), d));
      }
    }
    bits.marks |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(marks)))
                  << (32 * k);
  }
  return bits;
}

// Masking with 0xFC00 keeps a unit's top six bits, so 0xD800 matches D800..DBFF and 0xDC00 matches
// DC00..DFFF.
__attribute__((target("avx2"))) RawBits UnitBitsAvx2(const char16_t* p, bool low) {
  RawBits bits{0, 0};
  const __m256i mask = _mm256_set1_epi16(static_cast<short>(0xFC00));
  const __m256i want = _mm256_set1_epi16(static_cast<short>(low ? 0xDC00 : 0xD800));
  const __m256i zero = _mm256_setzero_si256();
  for (int k = 0; k < 2; ++k) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k + 16));
    // packs works within 128-bit lanes; the permute puts the units back in order.
    const __m256i z = _mm256_permute4x64_epi64(
        _mm256_packs_epi16(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero)), 0xD8);
    // Saturating packs turns each all-ones or zero word into one 0xFF or 0x00 byte, one movemask
    // bit per unit.
    const __m256i s = _mm256_permute4x64_epi64(
        _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_and_si256(a, mask), want),
                           _mm256_cmpeq_epi16(_mm256_and_si256(b, mask), want)),
        0xD8);
    bits.zeros |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(z))) << (32 * k);
    bits.marks |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(s))) << (32 * k);
  }
  return bits;
}

#else

// Without the AVX2 paths UsesAvx2Screen() is false: these only stand in.
RawBits ByteBitsAvx2(const std::uint8_t* p, Grouping grouping, const LeadClassifier& lead) {
  // Same bits through the SSE2 or scalar forms.
  return ByteBits(p, grouping, lead);
}
RawBits UnitBitsAvx2(const char16_t* p, bool low) { return UnitBits(p, low); }

#endif

}  // namespace textunits::detail
