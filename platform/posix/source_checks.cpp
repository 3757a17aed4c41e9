#include "platform/posix/source_checks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/posix/builtin_modules.h"
#include "platform/simd_level.h"
#include "platform/text_length.h"

#include "platform/common/unit_masks.h"
#include "platform/common/x86_intrinsics.h"

namespace quornel::platform::posix {

int EstimateNormalizedSize(int length) {
  const std::int64_t n = length;
  const std::int64_t guess = std::max(n + n / 8, std::min(3 * n, n + 8));
  return static_cast<int>(std::min<std::int64_t>(guess, INT_MAX));
}

bool Overlap(LPCWSTR a, int aLength, LPCWSTR b, int bLength) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + sizeof(WCHAR) * static_cast<std::uintptr_t>(bLength) &&
         pb < pa + sizeof(WCHAR) * static_cast<std::uintptr_t>(aLength);
}

namespace {

constexpr int kBlock = 32;

// Eight units at a time in the compiler's portable vector type; this check
// runs over every text the library normalizes, and spelled per unit it costs
// a tenth of ICU's time on Japanese text that is already in NFC.
using Units8 = std::uint16_t __attribute__((vector_size(16)));

// Whether a block holds a surrogate, or (when asked) a unit of a BMP
// noncharacter: U+FDD0-U+FDEF, U+FFFE, U+FFFF.
bool BlockNeedsWalk(LPCWSTR block, bool noncharacters) {
  Units8 any{};
  for (int k = 0; k < kBlock; k += 8) {
    Units8 units;
    std::memcpy(&units, block + k, sizeof units);
    any |= reinterpret_cast<Units8>((units & 0xF800) == 0xD800);
    if (noncharacters) {
      any |= reinterpret_cast<Units8>(static_cast<Units8>(units - 0xFDD0) < 0x20);
      any |= reinterpret_cast<Units8>(units >= 0xFFFE);
    }
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &any, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

#if defined(QUORNEL_X86_WIDE_PATHS)
// From `i`, past the whole blocks none of which needs a walk, 32 units at
// once: the first block that does, or the last whole one's end.
__attribute__((target("avx512f,avx512bw"))) int SkipBlocksAvx512(LPCWSTR text, int i, int length,
                                                                  bool noncharacters) {
  for (; length - i >= kBlock; i += kBlock) {
    const __m512i units = _mm512_loadu_si512(text + i);
    std::uint32_t any = SurrogateUnits(units);
    if (noncharacters) any |= NoncharacterUnits(units);
    if (any != 0) break;
  }
  return i;
}
#endif

// The 66 noncharacters: U+FDD0-U+FDEF and the last two code points of every plane.
constexpr bool IsNoncharacter(std::uint32_t c) {
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

int FindFirst(LPCWSTR text, int length, bool noncharacters) {
  // Surrogates (and noncharacters) are rare even in Japanese text (a few
  // supplementary kanji and emoji), so whole blocks without one are passed
  // over; a block with one is walked unit by unit, and a pair may reach
  // into the next block.
#if defined(QUORNEL_X86_WIDE_PATHS)
  const bool wide = UsesSimd(SimdLevel::kAvx512);
#endif
  int i = 0;
  while (i < length) {
#if defined(QUORNEL_X86_WIDE_PATHS)
    if (wide) i = SkipBlocksAvx512(text, i, length, noncharacters);
#endif
    if (length - i >= kBlock && !BlockNeedsWalk(text + i, noncharacters)) {
      i += kBlock;
      continue;
    }
    for (const int end = length - i >= kBlock ? i + kBlock : length; i < end; ++i) {
      const WCHAR c = text[i];
      if ((c & 0xF800) != 0xD800) {
        if (noncharacters && IsNoncharacter(c)) return i;
        continue;
      }
      if (c <= 0xDBFF && i + 1 < length && (text[i + 1] & 0xFC00) == 0xDC00) {
        const std::uint32_t pair = 0x10000 + ((c - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
        if (noncharacters && IsNoncharacter(pair)) return i;
        ++i;
        continue;
      }
      return i;
    }
  }
  return -1;
}

}  // namespace

int FindUnpairedSurrogate(LPCWSTR text, int length) { return FindFirst(text, length, false); }

int FindUnnormalizable(LPCWSTR text, int length) { return FindFirst(text, length, true); }

std::optional<int> StartNormalizeString(bool knownForm, LPCWSTR src, int& srcLength, LPCWSTR dst, int dstLength) {
  if (dstLength == 0) CountSizeQuery();
  if (!knownForm || src == nullptr || srcLength < -1 || dstLength < 0 || (dst == nullptr && dstLength > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A zero-terminated source brings its terminator along, into the output and
  // the count, as it does on Windows.
  if (srcLength == -1) srcLength = static_cast<int>(TextLength(src)) + 1;
  if (dstLength == 0) {
    SetLastError(ERROR_SUCCESS);
    return EstimateNormalizedSize(srcLength);
  }
  if (Overlap(src, srcLength, dst, dstLength)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::nullopt;
}

std::optional<int> StartCompareString(DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength) {
  if (a == nullptr || b == nullptr || aLength < -1 || bLength < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((flags & ~NORM_IGNORECASE) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return std::nullopt;
}

}  // namespace quornel::platform::posix
