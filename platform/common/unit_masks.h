// The UTF-16 units that normalization must look at, 32 at a time with
// AVX-512: a bit per unit that is a surrogate, or a BMP noncharacter
// (U+FDD0-U+FDEF, U+FFFE, U+FFFF).
#pragma once

#include <cstdint>

#include "platform/common/x86_intrinsics.h"

namespace quornel::platform {

#if defined(QUORNEL_X86_WIDE_PATHS)
__attribute__((target("avx512f,avx512bw"))) inline std::uint32_t SurrogateUnits(__m512i units) {
  return _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, _mm512_set1_epi16(static_cast<short>(0xF800))),
                                 _mm512_set1_epi16(static_cast<short>(0xD800)));
}

__attribute__((target("avx512f,avx512bw"))) inline std::uint32_t NoncharacterUnits(__m512i units) {
  return _mm512_cmplt_epu16_mask(_mm512_sub_epi16(units, _mm512_set1_epi16(static_cast<short>(0xFDD0))),
                                 _mm512_set1_epi16(0x20)) |
         _mm512_cmpge_epu16_mask(units, _mm512_set1_epi16(static_cast<short>(0xFFFE)));
}
#endif

}  // namespace quornel::platform
