// Copies that write their source backwards: the reverse routines move long
// runs of one-element characters this way, 8 units or 16 bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/common/x86_intrinsics.h"

namespace textunits::detail {

#if defined(__SSE2__)
// The 8 units of x in reverse order.
inline __m128i ReverseUnits8(__m128i x) {
  x = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
}

// The 16 bytes of x in reverse order.
inline __m128i ReverseBytes16(__m128i x) {
  x = ReverseUnits8(x);
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// 16 bits of a mask as 16 bytes of 0x00 or 0xFF.
inline __m128i ExpandMask16(std::uint32_t m) {
  const __m128i v = _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(m & 0xFF)),
                                       _mm_set1_epi8(static_cast<char>((m >> 8) & 0xFF)));
  const __m128i bits = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  return _mm_cmpeq_epi8(_mm_and_si128(v, bits), bits);
}
#endif

// dstEnd[-1 - k] = src[k] for k < count.
template <typename Unit>
inline void ReverseCopy(const Unit* src, std::size_t count, Unit* dstEnd) {
  std::size_t k = 0;
#if defined(__SSE2__)
  constexpr std::size_t kStep = 16 / sizeof(Unit);
  for (; k + kStep <= count; k += kStep) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    const __m128i r = sizeof(Unit) == 1 ? ReverseBytes16(x) : ReverseUnits8(x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dstEnd - k - kStep), r);
  }
#endif
  for (; k < count; ++k) dstEnd[-1 - static_cast<std::ptrdiff_t>(k)] = src[k];
}

}  // namespace textunits::detail
