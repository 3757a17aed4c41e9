// Blocks of units, SSE2 or AVX2 chosen at run time. Nothing here depends on
// the operating system; it lives with the backend because the platform builds
// its sources from here.
#include "platform/text_length.h"

#include <cstdint>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quornel::platform {
namespace {

// The terminator is looked for a block of units at a time. Only whole aligned blocks are read: such a block never crosses a
// page, so reading past the terminator inside it cannot fault. Under
// AddressSanitizer, which would rightly flag those bytes, the plain loop runs.
#if defined(__SANITIZE_ADDRESS__)
#define QUORNEL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORNEL_UNDER_ASAN 1
#endif
#endif
#if defined(__x86_64__) && !defined(QUORNEL_UNDER_ASAN)
#define QUORNEL_BLOCK_SCAN 1

// 64 units an iteration: the terminator of a long text is far away.
__attribute__((target("avx2"))) std::size_t TextLengthAvx2(const char16_t* text) {
  const char16_t* p = text;
  while (reinterpret_cast<std::uintptr_t>(p) % 32 != 0) {
    if (*p == 0) return static_cast<std::size_t>(p - text);
    ++p;
  }
  const __m256i zero = _mm256_setzero_si256();
  for (;; p += 32) {
    const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 16));
    const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero));
    if (_mm256_testz_si256(hit, hit)) continue;
    const unsigned first = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(a, zero)));
    if (first != 0) return static_cast<std::size_t>(p - text) + __builtin_ctz(first) / 2;
    const unsigned second = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(b, zero)));
    return static_cast<std::size_t>(p - text) + 16 + __builtin_ctz(second) / 2;
  }
}

std::size_t TextLengthSse2(const char16_t* text) {
  const char16_t* p = text;
  while (reinterpret_cast<std::uintptr_t>(p) % 16 != 0) {
    if (*p == 0) return static_cast<std::size_t>(p - text);
    ++p;
  }
  const __m128i zero = _mm_setzero_si128();
  for (;; p += 8) {
    const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero));
    if (mask != 0) return static_cast<std::size_t>(p - text) + __builtin_ctz(mask) / 2;
  }
}
#endif

}  // namespace

std::size_t TextLength(const char16_t* text) {
#ifdef QUORNEL_BLOCK_SCAN
  if (reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) == 0) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? TextLengthAvx2(text) : TextLengthSse2(text);
  }
#endif
  return std::char_traits<char16_t>::length(text);
}


}  // namespace quornel::platform
