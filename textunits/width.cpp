// Display width in East Asian fixed-pitch layouts. A UTF-16 text is measured
// by its code points as UTF16ToUTF32 decodes them (pairs joined, unpaired
// surrogates left out, U+0000 kept), found in one walk without building the
// code point array. The string width screens 32 units at a time with vector
// compares against the few ranges that make up Japanese text
// (width_screen.h) and looks up only the units the screen cannot place.
#include "textunits/width.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/simd_level.h"
#include "platform/winapi.h"
#include "tables/unicode/char_property_tables.h"
#include "textunits/char_properties.h"
#include "textunits/code_page_class.h"
#include "textunits/element_index.h"
#include "textunits/element_walk.h"
#include "textunits/surrogates.h"
#include "textunits/unit_screen.h"
#include "textunits/width_screen.h"

namespace pf = quornel::platform;
using namespace textunits::detail;

namespace {

// Full width by the tables' WidthClass ordinal: F and W always, A when asked.
constexpr bool kFull[2][6] = {
    // N     F     H      W     Na     A
    {false, true, false, true, false, false},
    {false, true, false, true, false, true},
};

// The width class lookup, inlined into the walks below.
inline bool IsFull(std::uint32_t c, bool ambiguousIsFull) {
  using namespace textunits::tables;
  if (c >= kWidthTableEnd) return false;
  const unsigned block = kWidthStage1[c >> kBlockShift];
  return kFull[ambiguousIsFull][kWidthBlocks[(block << kBlockShift) | (c & ((1u << kBlockShift) - 1))]];
}

// Calls f(codePoint) for the code points of s in order, as UTF16ToUTF32
// gives them, until f returns false.
template <typename F>
void ForEachCodePoint(std::u16string_view s, F f) {
  const std::size_t n = s.size();
  const char16_t* p = s.data();
  std::size_t i = 0;
  while (i < n) {
    const char16_t u = p[i];
    if (!IsSurrogate(u)) {
      ++i;
      if (!f(std::uint32_t{u})) return;
    } else if (IsLeadSurrogate(u) && i + 1 < n && IsTrailSurrogate(p[i + 1])) {
      i += 2;
      if (!f(CombineSurrogates(u, p[i - 1]))) return;
    } else {
      ++i;  // unpaired: not a code point
    }
  }
}

// ---- The display-width walk -------------------------------------------------
//
// The width is n columns, n being the units before the first zero unit that
// are no trail surrogates, plus one for each full-width code point among the
// first n code points. Both come out of one walk over the units before the
// zero: there every unit that is no surrogate is one column and one code
// point, a pair one column and one code point, a lone trail neither, and a
// lone lead a column without a code point. So the code points before the
// zero fall short of n by the lone leads, and only then does the count go
// on past the zero (the zero itself being the first code point there).

// Units screened together: one bit each in a 32-bit mask.
constexpr std::size_t kWidthBlock = 32;

// Bit k for unit k of a block.
struct BlockMasks {
  std::uint32_t full;   // surely full width
  std::uint32_t known;  // surely full or surely half width
};

// What the walk has counted so far.
struct Tally {
  std::int64_t columns = 0;    // units that are no trail surrogates
  std::int64_t full = 0;       // full-width code points
  std::int64_t loneLeads = 0;  // columns without a code point
};

[[nodiscard]] constexpr bool InAny(std::span<const UnitRange> ranges, char16_t u) {
  bool hit = false;
  for (const UnitRange& r : ranges) hit |= InRange(r, u);
  return hit;
}

// The portable screen, one unit at a time. It also takes every walk's short
// last block, so it runs on every machine, whichever screen the rest uses.
struct PlainScreen {
  [[nodiscard]] BlockMasks operator()(const char16_t* q) const {
    BlockMasks m{0, 0};
    for (std::size_t k = 0; k < kWidthBlock; ++k) {
      const bool full = InAny(kSurelyFull, q[k]);
      m.full |= std::uint32_t{full} << k;
      m.known |= std::uint32_t{full || InAny(kSurelyHalf, q[k])} << k;
    }
    return m;
  }

  [[nodiscard]] static std::uint32_t InOrder(std::uint32_t bits) { return bits; }
};

#if defined(__SSE2__)

// The vector screens test for "outside": a unit is outside a list of ranges
// when it is outside each of them, and unknown when outside both lists. Each
// range takes two instructions: subtracting lo + 0x8000 turns the unsigned
// u - lo > hi - lo into a signed compare, which SSE2 and AVX2 have for 16-bit
// lanes (an unsigned one they lack).
//
// The two constants of each range, in 16 lanes (an SSE2 screen reads the
// first 8): the full ranges first, then the half ones.
struct alignas(32) Lanes {
  std::int16_t v[16];
};
constexpr std::size_t kFullRanges = std::size(kSurelyFull);
constexpr std::size_t kHalfRanges = std::size(kSurelyHalf);
alignas(32) constexpr auto kRangeLanes = [] {
  std::array<Lanes, 2 * (kFullRanges + kHalfRanges)> lanes{};
  std::size_t j = 0;
  const auto put = [&](UnitRange r) {
    for (std::int16_t& v : lanes[j].v) v = static_cast<std::int16_t>(r.lo + 0x8000);
    for (std::int16_t& v : lanes[j + 1].v) v = static_cast<std::int16_t>(r.hi - r.lo - 0x8000);
    j += 2;
  };
  for (const UnitRange r : kSurelyFull) put(r);
  for (const UnitRange r : kSurelyHalf) put(r);
  return lanes;
}();

// The screens read the constants through a pointer the compiler cannot see
// through. Seeing them, GCC rebuilds each from an immediate on every pass
// through the loop (there are more of them than vector registers) and
// rewrites the compares into longer forms; unseen, they become memory
// operands of the two instructions.
[[nodiscard]] inline const Lanes* HiddenRangeLanes() {
  const Lanes* p = kRangeLanes.data();
  asm("" : "+r"(p));
  return p;
}

// The baseline of every x86-64 processor, and WebAssembly's vectors, 8
// units a compare.
struct Sse2Screen {
  const Lanes* lanes = HiddenRangeLanes();

  [[nodiscard]] __m128i Outside(__m128i v, std::size_t first, std::size_t count) const {
    __m128i out = _mm_set1_epi16(-1);
    for (std::size_t r = first; r < first + count; ++r) {
      const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[2 * r].v));
      const __m128i span = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[2 * r + 1].v));
      out = _mm_and_si128(out, _mm_cmpgt_epi16(_mm_sub_epi16(v, lo), span));
    }
    return out;
  }

  [[nodiscard]] BlockMasks operator()(const char16_t* q) const {
    __m128i notFull[4];
    __m128i unknown[4];
    for (std::size_t j = 0; j < 4; ++j) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * j));
      notFull[j] = Outside(v, 0, kFullRanges);
      unknown[j] = _mm_and_si128(notFull[j], Outside(v, kFullRanges, kHalfRanges));
    }
    const auto bits = [](const __m128i* x) {
      const auto half = [](__m128i a, __m128i b) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
      };
      return half(x[0], x[1]) | half(x[2], x[3]) << 16;
    };
    return {~bits(notFull), ~bits(unknown)};
  }

  [[nodiscard]] static std::uint32_t InOrder(std::uint32_t bits) { return bits; }
};

#endif

#if defined(QUORNEL_X86_WIDE_PATHS)

// 16 units a compare, where the processor has AVX2; its members are inlined
// only into CountToZeroAvx2 below, which is compiled for AVX2.
struct Avx2Screen {
  const Lanes* lanes = HiddenRangeLanes();

  [[nodiscard]] TU_TARGET_AVX2 __m256i Outside(__m256i v, std::size_t first,
                                               std::size_t count) const {
    __m256i out = _mm256_set1_epi16(-1);
    for (std::size_t r = first; r < first + count; ++r) {
      const __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[2 * r].v));
      const __m256i span = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[2 * r + 1].v));
      out = _mm256_and_si256(out, _mm256_cmpgt_epi16(_mm256_sub_epi16(v, lo), span));
    }
    return out;
  }

  [[nodiscard]] TU_TARGET_AVX2 BlockMasks operator()(const char16_t* q) const {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 16));
    const __m256i notFullA = Outside(a, 0, kFullRanges);
    const __m256i notFullB = Outside(b, 0, kFullRanges);
    const __m256i unknownA = _mm256_and_si256(notFullA, Outside(a, kFullRanges, kHalfRanges));
    const __m256i unknownB = _mm256_and_si256(notFullB, Outside(b, kFullRanges, kHalfRanges));
    const auto bits = [](__m256i x, __m256i y) TU_TARGET_AVX2 {
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(x, y)));
    };
    return {~bits(notFullA, notFullB), ~bits(unknownA, unknownB)};
  }

  // The pack works within 128-bit lanes, so the masks above hold units
  // 0-7, 16-23, 8-15, 24-31. Only a block that needs the table needs them in
  // order; the popcount of a clean one does not care.
  [[nodiscard]] static std::uint32_t InOrder(std::uint32_t bits) {
    return (bits & 0xFF0000FFu) | ((bits >> 8) & 0x0000FF00u) | ((bits << 8) & 0x00FF0000u);
  }
};

#endif

// The units of a block the screen left to the table, in order: `q` holds the
// block, `next` is the unit after it (0 at the string's end). The tally
// already holds a column for every unit of the block and the screen's full
// ones; this takes out what the zero and the trails change. Returns where
// the block's first zero unit is, kWidthBlock when it has none.
//
// A pair counts at its lead, which looks at the unit after it, even across
// the block's end. Its trail then takes its column back like any lone trail:
// a trail never begins a code point, paired or not, so the walk need not
// know which it is.
[[nodiscard]] inline std::size_t Settle(const char16_t* q, char16_t next, BlockMasks m,
                                        bool ambiguousIsFull, Tally& t) {
  for (std::uint32_t unknown = ~m.known; unknown != 0; unknown &= unknown - 1) {
    const std::size_t k = static_cast<std::size_t>(std::countr_zero(unknown));
    const char16_t u = q[k];
    if (u == 0) {
      // Nothing from here on was looked at yet: only the screen's counts.
      t.columns -= static_cast<std::int64_t>(kWidthBlock - k);
      t.full -= std::popcount(m.full >> k);
      return k;
    }
    if (!IsSurrogate(u)) {
      t.full += IsFull(u, ambiguousIsFull);
    } else if (IsTrailSurrogate(u)) {
      --t.columns;
    } else if (const char16_t after = k + 1 < kWidthBlock ? q[k + 1] : next;
               IsTrailSurrogate(after)) {
      t.full += IsFull(CombineSurrogates(u, after), ambiguousIsFull);
    } else {
      ++t.loneLeads;
    }
  }
  return kWidthBlock;
}

// One block into the tally; returns what Settle does.
template <class Screen>
[[nodiscard]] __attribute__((always_inline)) inline std::size_t CountBlock(
    const Screen& screen, const char16_t* q, char16_t next, bool ambiguousIsFull, Tally& t) {
  const BlockMasks m = screen(q);
  t.columns += static_cast<std::int64_t>(kWidthBlock);
  t.full += std::popcount(m.full);
  if (m.known == ~std::uint32_t{0}) return kWidthBlock;
  return Settle(q, next, {Screen::InOrder(m.full), Screen::InOrder(m.known)}, ambiguousIsFull, t);
}

// What the walk up to the first zero unit counted, and where that zero is
// (n when there is none).
struct ToZero {
  Tally tally;
  std::size_t zero;
};

template <class Screen>
[[nodiscard]] __attribute__((always_inline)) inline ToZero CountToZero(const char16_t* p,
                                                                       std::size_t n,
                                                                       bool ambiguousIsFull) {
  const Screen screen;
  Tally t;
  std::size_t i = 0;
  for (; i + kWidthBlock <= n; i += kWidthBlock) {
    const char16_t next = i + kWidthBlock < n ? p[i + kWidthBlock] : u'\0';
    const std::size_t zero = CountBlock(screen, p + i, next, ambiguousIsFull, t);
    if (zero < kWidthBlock) return {t, i + zero};
  }
  if (i == n) return {t, n};
  // The short last block, padded with zeros: the first of them stands for
  // the string's end, which is where the walk stops anyway.
  char16_t tail[kWidthBlock] = {};
  std::copy(p + i, p + n, tail);
  const std::size_t zero = CountBlock(PlainScreen{}, tail, u'\0', ambiguousIsFull, t);
  return {t, std::min(i + zero, n)};
}

#if defined(QUORNEL_X86_WIDE_PATHS)
// The walk with the AVX2 screen, compiled for AVX2 as a whole (flatten) so
// that the screen is inlined into its loop; called only where the processor
// has AVX2.
TU_TARGET_AVX2 __attribute__((flatten)) ToZero CountToZeroAvx2(const char16_t* p, std::size_t n,
                                                               bool ambiguousIsFull) {
  return CountToZero<Avx2Screen>(p, n, ambiguousIsFull);
}
#endif

}  // namespace

bool TuIsFullWidth(std::uint32_t codePoint, bool ambiguousIsFull) {
  return kFull[ambiguousIsFull][TuEastAsianWidth(codePoint)];
}

// The process's far-east flag, which this platform always sets, stands in
// for the missing argument: ambiguous characters are full width.
bool TuIsFullWidth(std::uint32_t codePoint) { return TuIsFullWidth(codePoint, true); }

bool TuIsFullWidth(const UnicodeString& s, std::int32_t index, bool ambiguousIsFull) {
  if (index < 1) return false;
  bool full = false;
  std::int32_t k = 0;
  ForEachCodePoint(s, [&](std::uint32_t c) {
    if (++k < index) return true;
    full = IsFull(c, ambiguousIsFull);
    return false;
  });
  return full;
}

bool TuIsFullWidth(const UnicodeString& s, std::int32_t index) { return TuIsFullWidth(s, index, true); }

bool TuIsFullWidth(const ByteString& s, std::int32_t index, bool ambiguousIsFull,
                   std::uint32_t codePage) {
  codePage = ResolveCodePage(s, codePage);
  if (codePage == kUtf8CodePage) {
    // The platform's UTF-8 decoder: an ill-formed sequence becomes U+FFFD
    // (ambiguous), so it counts as one code point of that width.
    if (s.empty()) return false;
    const int size = static_cast<int>(s.size());
    const int units = pf::MultiByteToWideChar(pf::CP_UTF8, 0, s.data(), size, nullptr, 0);
    if (units <= 0) return false;
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    pf::MultiByteToWideChar(pf::CP_UTF8, 0, s.data(), size, text.data(), units);
    return TuIsFullWidth(text, index, ambiguousIsFull);
  }
  // Elsewhere width is the number of bytes: a double-byte character is full
  // width, a single byte half width.
  const TElementIndexCount r = TuCharToElementIndexCount(s, index, 1, codePage);
  return r.Index > 0 && r.Count > 1;
}

bool TuIsFullWidth(const ByteString& s, std::int32_t index) { return TuIsFullWidth(s, index, true, 0); }

// One column per character up to the first zero unit (low surrogates not
// counted), one more for each of the first that many code points that is
// full width. For well-formed text the two counts walk the same characters.
std::int32_t TuStringWidth(const UnicodeString& s, bool ambiguousIsFull) {
  const char16_t* p = s.data();
  const std::size_t n = s.size();
#if defined(QUORNEL_X86_WIDE_PATHS)
  const ToZero walked = UsesAvx2Screen() ? CountToZeroAvx2(p, n, ambiguousIsFull)
                                         : CountToZero<Sse2Screen>(p, n, ambiguousIsFull);
#elif defined(__SSE2__)
  const ToZero walked = CountToZero<Sse2Screen>(p, n, ambiguousIsFull);
#else
  const ToZero walked = CountToZero<PlainScreen>(p, n, ambiguousIsFull);
#endif
  const Tally& t = walked.tally;
  std::int64_t full = t.full;
  // Rare: lone leads before the zero left the count of code points short of
  // the columns; it goes on from the zero, one code point per lone lead.
  if (walked.zero < n && t.loneLeads > 0) {
    std::int64_t more = t.loneLeads;
    ForEachCodePoint(std::u16string_view(p + walked.zero, n - walked.zero), [&](std::uint32_t c) {
      full += IsFull(c, ambiguousIsFull);
      return --more > 0;
    });
  }
  return Narrow(t.columns + full);
}
