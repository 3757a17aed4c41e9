// The terminator scan, a block of units at a time on x86 (SSE2, or AVX2 64
// bytes a step) and on WebAssembly built with SSE2, by the switch in
// simd_level.h.
#include "platform/text_length.h"

#include <cstdint>
#include <string>

#include "platform/common/unit_masks.h"
#include "platform/common/x86_intrinsics.h"
#include "platform/simd_level.h"

namespace quornel::platform {
namespace {

// Only whole aligned blocks are read, and a block is never larger than its
// alignment: an aligned 64-byte step lies in one page, so reading past the
// terminator inside it cannot fault (a page holds whole 64-byte steps).
// The AVX2 step makes two 32-byte loads, so it is aligned to 64 bytes, not
// 32: aligned to 32 only, the second load could start the next page.
// WebAssembly's memory is whole pages of 64 KiB, so there too an aligned
// block that starts inside it ends inside it.
// Under AddressSanitizer, which would rightly flag those bytes, the plain
// loop runs.
#if defined(__SANITIZE_ADDRESS__)
#define QUORNEL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORNEL_UNDER_ASAN 1
#endif
#endif
#if defined(__SSE2__) && !defined(QUORNEL_UNDER_ASAN)
#define QUORNEL_BLOCK_SCAN 1

template <std::size_t kAlign>
bool Aligned(const char16_t* p) {
  return reinterpret_cast<std::uintptr_t>(p) % kAlign == 0;
}

std::size_t TextLengthSse2(const char16_t* text) {
  const char16_t* p = text;
  for (; !Aligned<16>(p); ++p) {
    if (*p == 0) return static_cast<std::size_t>(p - text);
  }
  const __m128i zero = _mm_setzero_si128();
  for (;; p += 8) {
    const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero));
    if (mask != 0) return static_cast<std::size_t>(p - text) + __builtin_ctz(mask) / 2;
  }
}

#if defined(QUORNEL_X86_WIDE_PATHS)
__attribute__((target("avx2"))) std::size_t TextLengthAvx2(const char16_t* text) {
  const char16_t* p = text;
  for (; !Aligned<64>(p); ++p) {
    if (*p == 0) return static_cast<std::size_t>(p - text);
  }
  const __m256i zero = _mm256_setzero_si256();
  for (;; p += 32) {
    const __m256i a = _mm256_cmpeq_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(p)), zero);
    const __m256i b =
        _mm256_cmpeq_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(p + 16)), zero);
    const std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
                               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(b))} << 32;
    if (mask != 0) return static_cast<std::size_t>(p - text) + __builtin_ctzll(mask) / 2;
  }
}
#endif

#if defined(QUORNEL_X86_WIDE_PATHS)
// One unit of those SurrogateUnits and NoncharacterUnits find.
constexpr bool IsUnplain(char16_t c) {
  return (c & 0xF800) == 0xD800 || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE;
}

__attribute__((target("avx512f,avx512bw"))) std::size_t TextLengthAvx512(const char16_t* text, bool& plain) {
  const char16_t* p = text;
  bool seen = false;
  for (; !Aligned<64>(p); ++p) {
    if (*p == 0) {
      plain = !seen;
      return static_cast<std::size_t>(p - text);
    }
    seen = seen || IsUnplain(*p);
  }
  for (;; p += 32) {
    const __m512i units = _mm512_load_si512(p);
    const std::uint32_t zero = _mm512_testn_epi16_mask(units, units);
    const std::uint32_t unplain = SurrogateUnits(units) | NoncharacterUnits(units);
    if (zero != 0) {
      plain = !seen && (unplain & (zero ^ (zero - 1))) == 0;
      return static_cast<std::size_t>(p - text) + static_cast<std::size_t>(__builtin_ctz(zero));
    }
    seen = seen || unplain != 0;
  }
}
#endif
#endif

thread_local const char16_t* noted = nullptr;
thread_local std::size_t notedLength = 0;

}  // namespace

std::size_t TextLength(const char16_t* text, bool& plain) {
  plain = false;
#if defined(QUORNEL_BLOCK_SCAN) && defined(QUORNEL_X86_WIDE_PATHS)
  if (reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) == 0 && SimdLevelInUse() >= SimdLevel::kAvx512) {
    return TextLengthAvx512(text, plain);
  }
#endif
  return TextLength(text);
}

PlainTextNote::PlainTextNote(std::u16string_view text) {
  noted = text.empty() ? nullptr : text.data();
  notedLength = text.size();
}

PlainTextNote::~PlainTextNote() { noted = nullptr; }

bool PlainTextNote::Take(const char16_t* text, std::size_t length) {
  const bool taken = noted != nullptr && noted == text && notedLength == length;
  if (taken) noted = nullptr;
  return taken;
}

std::size_t TextLength(const char16_t* text) {
#ifdef QUORNEL_BLOCK_SCAN
  if (reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) == 0) {
    const SimdLevel level = SimdLevelInUse();
#if defined(QUORNEL_X86_WIDE_PATHS)
    if (level >= SimdLevel::kAvx2) return TextLengthAvx2(text);
#endif
    if (level >= SimdLevel::kSse2) return TextLengthSse2(text);
  }
#endif
  return std::char_traits<char16_t>::length(text);
}

}  // namespace quornel::platform
