/*
 * Converts between bytes and UTF-16 units in either byte order, through plain loops compiled once
 * for each instruction-set level. ReadUnitRuns and WriteUnits check for AVX-512, then AVX2, and
 * fall back to the baseline loops; they pick AVX-512 or AVX2 only when built with
 * QUORNEL_X86_WIDE_PATHS. Each level then calls the big- or little-endian instance of its
 * template. ReadUnitBlocks copies only whole 64-unit blocks, so a shorter tail or a faulty block
 * is left to the caller. HasSurrogate is a separate scan.
 */
#include "engine/codec/utf16_units.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/simd_level.h"

namespace quornel::engine::detail {

namespace pf = quornel::platform;

namespace {

// The loops are plain so the compiler vectorizes them, once for each level
// of the processor switch (AVX-512BW, AVX2, the baseline).
template <bool kBigEndian>
__attribute__((always_inline)) inline std::size_t ReadUnitBlocks(const std::uint8_t* bytes,
                                                                 std::size_t units, char16_t* dst) {
  std::size_t i = 0;
  char16_t before = 0;  // the unit before the block
  for (; i + kUnitBlock <= units; i += kUnitBlock) {
    // Slot 0 holds the unit before the block, so a pair whose halves lie in two blocks is still
    // checked together.
    char16_t block[kUnitBlock + 1];
    block[0] = before;
    for (std::size_t k = 0; k < kUnitBlock; ++k) {
      const unsigned a = bytes[2 * (i + k)], b = bytes[2 * (i + k) + 1];
      block[k + 1] = static_cast<char16_t>(kBigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    unsigned stop = 0;
    for (std::size_t k = 0; k < kUnitBlock; ++k) {
      const unsigned u = block[k + 1], p = block[k];
      const unsigned high = (p & 0xFC00) == 0xD800, low = (u & 0xFC00) == 0xDC00;
      // A unit stops the run when it is U+0000, or when exactly one holds: the previous unit is a
      // high half, or this unit is a low half. D83D then DE00 gives 1^1 = 0 and passes, while D83D
      // then 0041 gives 1^0 and stops.
      stop |= static_cast<unsigned>(u == 0) | (high ^ low);
    }
    // The stopping block is never copied, and `i` stays at its start, so `dst` holds only whole
    // blocks that passed.
    if (stop != 0) break;
    std::memcpy(dst + i, block + 1, kUnitBlock * sizeof(char16_t));
    before = block[kUnitBlock];
  }
  // A trailing high half has its low half beyond what was checked, so it is given back. For 64
  // units ending in D83D, this returns 63.
  return i - ((before & 0xFC00) == 0xD800 ? 1 : 0);
}

template <bool kBigEndian>
__attribute__((always_inline)) inline void WriteUnitBytes(const char16_t* units, std::size_t n,
                                                          std::uint8_t* dst) {
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned u = units[k];
    // Big-endian puts the high byte first: U+20AC gives 20 AC, and little-endian gives AC 20.
    dst[2 * k] = static_cast<std::uint8_t>(kBigEndian ? u >> 8 : u);
    dst[2 * k + 1] = static_cast<std::uint8_t>(kBigEndian ? u : u >> 8);
  }
}

// Each use defines a suffixed ReadUnitRuns and WriteUnits under the given target attribute, so the
// always-inline templates are compiled into each level.
#define QUORNEL_UNIT_LOOPS(suffix, target)                                                       \
  target std::size_t ReadUnitRuns##suffix(const std::uint8_t* bytes, std::size_t units,          \
                                          bool bigEndian, char16_t* dst) {                       \
    return bigEndian ? ReadUnitBlocks<true>(bytes, units, dst)                                   \
                     : ReadUnitBlocks<false>(bytes, units, dst);                                 \
  }                                                                                              \
  target void WriteUnits##suffix(const char16_t* units, std::size_t n, bool bigEndian,           \
                                 std::uint8_t* dst) {                                            \
    if (bigEndian) {                                                                             \
      WriteUnitBytes<true>(units, n, dst);                                                       \
    } else {                                                                                     \
      WriteUnitBytes<false>(units, n, dst);                                                      \
    }                                                                                            \
  }

QUORNEL_UNIT_LOOPS(Baseline, )
#if defined(QUORNEL_X86_WIDE_PATHS)
QUORNEL_UNIT_LOOPS(Avx2, __attribute__((target("avx2"))))
QUORNEL_UNIT_LOOPS(Avx512, __attribute__((target("avx512f,avx512bw,avx512vl"))))
#endif
#undef QUORNEL_UNIT_LOOPS

}  // namespace

std::size_t ReadUnitRuns(const std::uint8_t* bytes, std::size_t units, bool bigEndian, char16_t* dst) {
#if defined(QUORNEL_X86_WIDE_PATHS)
  if (pf::UsesSimd(pf::SimdLevel::kAvx512)) return ReadUnitRunsAvx512(bytes, units, bigEndian, dst);
  if (pf::UsesSimd(pf::SimdLevel::kAvx2)) return ReadUnitRunsAvx2(bytes, units, bigEndian, dst);
#endif
  return ReadUnitRunsBaseline(bytes, units, bigEndian, dst);
}

bool HasSurrogate(std::u16string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Masking with 0xF800 and comparing with 0xD800 matches all of D800-DFFF, both high and low
  // halves.
  const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i range = _mm_set1_epi16(static_cast<short>(0xD800));
  // Two loads of 8 units each per pass; any matching lane makes the byte mask nonzero.
  for (; i + 16 <= text.size(); i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(text.data() + i);
    const __m128i a = _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(at), mask), range);
    const __m128i b = _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(at + 1), mask), range);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) return true;
  }
#endif
  // Takes the last units, fewer than 16, or the whole text when SSE2 is not built in.
  for (; i < text.size(); ++i) {
    if ((text[i] & 0xF800) == 0xD800) return true;
  }
  return false;
}

void WriteUnits(std::u16string_view text, bool bigEndian, std::uint8_t* dst) {
#if defined(QUORNEL_X86_WIDE_PATHS)
  if (pf::UsesSimd(pf::SimdLevel::kAvx512)) return WriteUnitsAvx512(text.data(), text.size(), bigEndian, dst);
  if (pf::UsesSimd(pf::SimdLevel::kAvx2)) return WriteUnitsAvx2(text.data(), text.size(), bigEndian, dst);
#endif
  WriteUnitsBaseline(text.data(), text.size(), bigEndian, dst);
}

}  // namespace quornel::engine::detail
