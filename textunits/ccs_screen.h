// The units whose place in a combining sequence the walks can tell from the
// unit alone. Japanese text is nearly all ASCII, kana, kanji, CJK
// punctuation, symbols and full-width forms: each such unit is one code
// point that begins a sequence of its own. The voiced and semi-voiced marks
// that macOS file names and some input methods write after kana come next.
// A block of units that holds only these is settled by a few vector
// compares; the rest (other marks, surrogates, U+0000, the scripts whose
// marks sit among their letters) are left open, for the walks to look at
// one by one.
//
// The vector screens work on the high and the low bytes of the units apart,
// 16 or 32 of each to a vector: whole rows of 256 units are left open by
// their high byte, and the few marks in rows that Japanese text uses are
// found by both bytes. Every unit the screen does not leave open must be a base code point
// that is no surrogate, and every unit it calls combining a combining one;
// the tests run all 65536 units through each screen against the table. An
// open row may hold base code points (Greek, Cyrillic, Thai letters): those
// only cost a lookup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/common/x86_intrinsics.h"
#include "textunits/reverse_copy.h"
#include "textunits/surrogates.h"
#include "textunits/unit_screen.h"

namespace textunits::detail {

// Units whose high byte lies in [lo, hi].
struct UnitRows {
  std::uint8_t lo;
  std::uint8_t hi;
};

// Units of one row whose low byte lies in [lo, hi].
struct RowPart {
  std::uint8_t row;
  std::uint8_t lo;
  std::uint8_t hi;
};

// Rows left open whole. Each costs every block two or three instructions, so
// the last takes in Hangul's neighbours, the private use area, the
// compatibility ideographs and the presentation forms along with the
// surrogates, variation selectors and half marks: in Japanese text they are
// rare enough to look up.
inline constexpr UnitRows kOpenRows[] = {
    {0x03, 0x1D},  // combining diacritics and the scripts with marks up to U+1DFF
    {0x2D, 0x2D},  // Cyrillic extended-A marks among Georgian, Tifinagh, Ethiopic
    {0xA6, 0xAA},  // the scripts with marks from Cyrillic extended-B to Cham
    {0xD8, 0xFE},  // surrogates (a pair is one code point, a lone one none) to U+FEFF
};

// The combining units of rows that stay open only there.
inline constexpr RowPart kCombiningParts[] = {
    {0x20, 0xD0, 0xF0},  // combining marks for symbols
    {0x30, 0x2A, 0x2F},  // ideographic and Hangul tone marks
    {0x30, 0x99, 0x9A},  // the combining kana voiced and semi-voiced marks
};

// U+0000 is open too: the character walk stops there, the decoder does not.

// Units a screen looks at together: one bit of a mask each.
inline constexpr std::size_t kCCSBlock = 32;

// What a screen found in a block. A unit whose bit is clear in `open` is a
// base code point of one unit; `combining` marks the open units that are
// surely a combining code point of one unit.
struct CCSMasks {
  std::uint32_t open;
  std::uint32_t combining;
};

[[nodiscard]] constexpr bool IsCombiningPart(char16_t u) {
  const auto row = static_cast<std::uint8_t>(u >> 8);
  const auto low = static_cast<std::uint8_t>(u);
  bool hit = false;
  for (const RowPart& part : kCombiningParts)
    hit |= row == part.row && low >= part.lo && low <= part.hi;
  return hit;
}

[[nodiscard]] constexpr bool IsOpen(char16_t u) {
  const auto row = static_cast<std::uint8_t>(u >> 8);
  bool hit = u == 0 || IsCombiningPart(u);
  for (const UnitRows& rows : kOpenRows) hit |= row >= rows.lo && row <= rows.hi;
  return hit;
}

// The portable screen, one unit at a time; it also takes every walk's short
// last block.
struct PlainCCSScreen {
  [[nodiscard]] static CCSMasks Masks(const char16_t* q, std::size_t count) {
    CCSMasks m{0, 0};
    for (std::size_t k = 0; k < count; ++k) {
      m.open |= std::uint32_t{IsOpen(q[k])} << k;
      m.combining |= std::uint32_t{IsCombiningPart(q[k])} << k;
    }
    return m;
  }
  [[nodiscard]] static CCSMasks Masks(const char16_t* q) { return Masks(q, kCCSBlock); }

  // dstEnd[-1 - k] = q[k] for the block's first `count` units.
  static void ReverseBlock(const char16_t* q, char16_t* dstEnd, std::size_t count = kCCSBlock) {
    ReverseCopy(q, count, dstEnd);
  }

  // Bit k set when q[k] is U+0000 or a surrogate: where the decoder and the
  // character walk may part.
  [[nodiscard]] static std::uint32_t ZeroOrSurrogate(const char16_t* q) {
    std::uint32_t m = 0;
    for (std::size_t k = 0; k < kCCSBlock; ++k)
      m |= std::uint32_t{q[k] == 0 || IsSurrogate(q[k])} << k;
    return m;
  }
};

#if defined(__SSE2__)

// The byte tests. A byte range takes two instructions: subtracting lo + 0x80
// turns the unsigned b - lo <= hi - lo into a signed compare, the only kind
// SSE2 and AVX2 have for bytes; a single row takes one compare. The bytes
// each test compares with fill 32 lanes (the SSE2 screen reads 16):
// for each combining part its row, lo + 0x80 and the signed span; for each
// open range of rows lo + 0x80 and the span, or the row alone.
struct alignas(32) CCSByteLanes {
  std::uint8_t v[32];
};
inline constexpr std::size_t kPartLanes = 3;
inline constexpr std::size_t kRowLanes = 2;
inline constexpr std::size_t kCombiningPartCount = std::size(kCombiningParts);
inline constexpr std::size_t kOpenRowCount = std::size(kOpenRows);
alignas(32) inline constexpr auto kCCSByteLaneTable = [] {
  std::array<CCSByteLanes, kPartLanes * kCombiningPartCount + kRowLanes * kOpenRowCount> lanes{};
  const auto fill = [&](std::size_t j, int value) {
    for (std::uint8_t& b : lanes[j].v) b = static_cast<std::uint8_t>(value);
  };
  std::size_t j = 0;
  for (const RowPart& part : kCombiningParts) {
    fill(j++, part.row);
    fill(j++, part.lo + 0x80);
    fill(j++, part.hi - part.lo - 127);
  }
  for (const UnitRows& rows : kOpenRows) {
    fill(j++, rows.lo == rows.hi ? rows.lo : rows.lo + 0x80);
    fill(j++, rows.hi - rows.lo - 127);
  }
  return lanes;
}();

// Parts of one row follow each other; the row is compared once for them all.
[[nodiscard]] constexpr bool SameRowFollows(std::size_t k) {
  return k + 1 < kCombiningPartCount && kCombiningParts[k + 1].row == kCombiningParts[k].row;
}

// The screens read the constants through a pointer the compiler cannot see
// through: seeing them, GCC rebuilds each from an immediate on every block
// (there are more of them than vector registers); unseen, they stay memory
// operands of the compares.
[[nodiscard]] inline const CCSByteLanes* HiddenCCSByteLanes() {
  const CCSByteLanes* p = kCCSByteLaneTable.data();
  asm("" : "+r"(p));
  return p;
}

// The baseline of every x86-64 processor, and WebAssembly's vectors, 16
// units a vector.
struct Sse2CCSScreen {
  const CCSByteLanes* lanes = HiddenCCSByteLanes();

  [[nodiscard]] __m128i Lane(std::size_t j) const {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[j].v));
  }

  // Open and combining units, a byte each, from their high and low bytes.
  void Classify(__m128i high, __m128i low, __m128i& open, __m128i& combining) const {
    combining = _mm_setzero_si128();
    __m128i inRow = _mm_setzero_si128();
    for (std::size_t k = 0; k < kCombiningPartCount; ++k) {
      const std::size_t j = kPartLanes * k;
      inRow = _mm_or_si128(inRow, _mm_cmpgt_epi8(Lane(j + 2), _mm_sub_epi8(low, Lane(j + 1))));
      if (SameRowFollows(k)) continue;
      combining = _mm_or_si128(combining, _mm_and_si128(_mm_cmpeq_epi8(high, Lane(j)), inRow));
      inRow = _mm_setzero_si128();
    }
    open = _mm_or_si128(combining, _mm_cmpeq_epi8(_mm_or_si128(high, low), _mm_setzero_si128()));
    for (std::size_t k = 0; k < kOpenRowCount; ++k) {
      const std::size_t j = kPartLanes * kCombiningPartCount + kRowLanes * k;
      const __m128i in = kOpenRows[k].lo == kOpenRows[k].hi
                             ? _mm_cmpeq_epi8(high, Lane(j))
                             : _mm_cmpgt_epi8(Lane(j + 1), _mm_sub_epi8(high, Lane(j)));
      open = _mm_or_si128(open, in);
    }
  }

  [[nodiscard]] CCSMasks Masks(const char16_t* q) const {
    CCSMasks m{0, 0};
    for (std::size_t j = 0; j < 2; ++j) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * j + 8));
      const __m128i lowMask = _mm_set1_epi16(0xFF);
      const __m128i high = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
      const __m128i low = _mm_packus_epi16(_mm_and_si128(a, lowMask), _mm_and_si128(b, lowMask));
      __m128i open, combining;
      Classify(high, low, open, combining);
      m.open |= static_cast<std::uint32_t>(_mm_movemask_epi8(open)) << (16 * j);
      m.combining |= static_cast<std::uint32_t>(_mm_movemask_epi8(combining)) << (16 * j);
    }
    return m;
  }

  [[nodiscard]] static std::uint32_t ZeroOrSurrogate(const char16_t* q) {
    std::uint32_t m = 0;
    for (std::size_t j = 0; j < 2; ++j) {
      const auto hit = [](const char16_t* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800)));
        return _mm_or_si128(_mm_cmpeq_epi16(v, _mm_setzero_si128()),
                            _mm_cmpeq_epi16(high, _mm_set1_epi16(static_cast<short>(0xD800))));
      };
      const __m128i packed = _mm_packs_epi16(hit(q + 16 * j), hit(q + 16 * j + 8));
      m |= static_cast<std::uint32_t>(_mm_movemask_epi8(packed)) << (16 * j);
    }
    return m;
  }

  static void ReverseBlock(const char16_t* q, char16_t* dstEnd) {
    for (std::size_t j = 0; j < 4; ++j) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * j));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstEnd - 8 * (j + 1)), ReverseUnits8(x));
    }
  }
};

#endif

#if defined(QUORNEL_X86_WIDE_PATHS)

// 32 units a vector, where the processor has AVX2; its members are inlined
// only into the walks compiled for AVX2.
struct Avx2CCSScreen {
  const CCSByteLanes* lanes = HiddenCCSByteLanes();

  [[nodiscard]] TU_TARGET_AVX2 __m256i Lane(std::size_t j) const {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[j].v));
  }

  TU_TARGET_AVX2 void Classify(__m256i high, __m256i low, __m256i& open,
                               __m256i& combining) const {
    combining = _mm256_setzero_si256();
    __m256i inRow = _mm256_setzero_si256();
    for (std::size_t k = 0; k < kCombiningPartCount; ++k) {
      const std::size_t j = kPartLanes * k;
      inRow = _mm256_or_si256(inRow,
                              _mm256_cmpgt_epi8(Lane(j + 2), _mm256_sub_epi8(low, Lane(j + 1))));
      if (SameRowFollows(k)) continue;
      combining =
          _mm256_or_si256(combining, _mm256_and_si256(_mm256_cmpeq_epi8(high, Lane(j)), inRow));
      inRow = _mm256_setzero_si256();
    }
    open = _mm256_or_si256(combining,
                           _mm256_cmpeq_epi8(_mm256_or_si256(high, low), _mm256_setzero_si256()));
    for (std::size_t k = 0; k < kOpenRowCount; ++k) {
      const std::size_t j = kPartLanes * kCombiningPartCount + kRowLanes * k;
      const __m256i in = kOpenRows[k].lo == kOpenRows[k].hi
                             ? _mm256_cmpeq_epi8(high, Lane(j))
                             : _mm256_cmpgt_epi8(Lane(j + 1), _mm256_sub_epi8(high, Lane(j)));
      open = _mm256_or_si256(open, in);
    }
  }

  // The pack works within 128-bit lanes, so the bytes come in the unit
  // order 0-7, 16-23, 8-15, 24-31; the permute puts them back.
  [[nodiscard]] TU_TARGET_AVX2 static std::uint32_t Bits(__m256i bytes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(bytes, 0xD8)));
  }

  [[nodiscard]] TU_TARGET_AVX2 CCSMasks Masks(const char16_t* q) const {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 16));
    const __m256i lowMask = _mm256_set1_epi16(0xFF);
    const __m256i high = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    const __m256i low =
        _mm256_packus_epi16(_mm256_and_si256(a, lowMask), _mm256_and_si256(b, lowMask));
    __m256i open, combining;
    Classify(high, low, open, combining);
    return {Bits(open), Bits(combining)};
  }

  [[nodiscard]] TU_TARGET_AVX2 static __m256i ZeroOrSurrogate16(const char16_t* q) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i high = _mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xF800)));
    return _mm256_or_si256(_mm256_cmpeq_epi16(v, _mm256_setzero_si256()),
                           _mm256_cmpeq_epi16(high, _mm256_set1_epi16(static_cast<short>(0xD800))));
  }

  [[nodiscard]] TU_TARGET_AVX2 static std::uint32_t ZeroOrSurrogate(const char16_t* q) {
    return Bits(_mm256_packs_epi16(ZeroOrSurrogate16(q), ZeroOrSurrogate16(q + 16)));
  }

  TU_TARGET_AVX2 static void ReverseBlock(const char16_t* q, char16_t* dstEnd) {
    // Units reversed within each 128-bit lane, then the lanes swapped.
    const __m256i within = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,
                                            14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    for (std::size_t j = 0; j < 2; ++j) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 16 * j));
      const __m256i r = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x, within), 0x4E);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dstEnd - 16 * (j + 1)), r);
    }
  }
};

#endif

}  // namespace textunits::detail
