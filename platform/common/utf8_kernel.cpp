// The UTF-8 kernel: a plain reference and, on x86, an SSE2, an AVX2 and an
// AVX-512 path, chosen by the processor switch (simd_level.h). WebAssembly
// built with SSE2 runs the SSE2 path.
//
// Decoding looks at 16 bytes at a time. From the kind of every byte (ASCII,
// trail, two- or three-byte lead, anything else) it knows where trail bytes
// must be, so one comparison of masks finds the first fault; the characters
// that end before it are decoded all at once, each lane computing the value
// of the character that would end on its byte, and the lanes that do end a
// character are packed together.
#include "platform/utf8_kernel.h"

#include "platform/simd_level.h"

#include <array>
#include <bit>
#include <cstring>

#include "platform/common/x86_intrinsics.h"

#if defined(QUORNEL_X86_WIDE_PATHS)
#define QUORNEL_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#define QUORNEL_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,popcnt,avx2")))
#endif

namespace quornel::platform {
namespace {

constexpr bool IsTrail(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// --- The reference ---------------------------------------------------------------

template <bool kWrite>
Utf8Progress DecodePlain(const std::uint8_t* s, std::size_t n, [[maybe_unused]] char16_t* d) {
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < n) {
    const unsigned b = s[i];
    unsigned v;
    std::size_t length;
    if (b < 0x80) {
      v = b;
      length = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (i + 1 >= n || !IsTrail(s[i + 1])) break;
      v = (b & 0x1F) << 6 | (s[i + 1] & 0x3F);
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (i + 2 >= n || !IsTrail(s[i + 1]) || !IsTrail(s[i + 2])) break;
      v = (b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
      if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) break;  // overlong, or a surrogate
      length = 3;
    } else {
      break;
    }
    if constexpr (kWrite) d[o] = static_cast<char16_t>(v);
    ++o;
    i += length;
  }
  return {i, o};
}

template <bool kWrite>
Utf8Progress EncodePlain(const char16_t* s, std::size_t n, [[maybe_unused]] std::uint8_t* d) {
  std::size_t i = 0;
  std::size_t o = 0;
  for (; i < n; ++i) {
    const unsigned u = s[i];
    if (u >= 0xD800 && u <= 0xDFFF) break;
    if (u < 0x80) {
      if constexpr (kWrite) d[o] = static_cast<std::uint8_t>(u);
      o += 1;
    } else if (u < 0x800) {
      if constexpr (kWrite) {
        d[o] = static_cast<std::uint8_t>(0xC0 | u >> 6);
        d[o + 1] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
      }
      o += 2;
    } else {
      if constexpr (kWrite) {
        d[o] = static_cast<std::uint8_t>(0xE0 | u >> 12);
        d[o + 1] = static_cast<std::uint8_t>(0x80 | (u >> 6 & 0x3F));
        d[o + 2] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
      }
      o += 3;
    }
  }
  return {i, o};
}

Utf8Progress CountDecodedPlain(const std::uint8_t* s, std::size_t n) {
  return DecodePlain<false>(s, n, nullptr);
}
Utf8Progress CountEncodedPlain(const char16_t* s, std::size_t n) {
  return EncodePlain<false>(s, n, nullptr);
}

// Runs a narrower loop over what a vector loop left, and adds up.
template <typename In, typename Out, typename Run>
Utf8Progress Finish(Run run, const In* s, std::size_t n, Out* d, std::size_t i, std::size_t o) {
  const Utf8Progress rest = run(s + i, n - i, d + o);
  return {i + rest.read, o + rest.written};
}

template <typename In, typename Count>
Utf8Progress FinishCount(Count count, const In* s, std::size_t n, std::size_t i, std::size_t o) {
  const Utf8Progress rest = count(s + i, n - i);
  return {i + rest.read, o + rest.written};
}

constexpr Utf8KernelPath kReference{"scalar", &DecodePlain<true>, &CountDecodedPlain,
                                    &EncodePlain<true>, &CountEncodedPlain};

#if defined(__SSE2__)

// --- Where the runs stop -----------------------------------------------------------

// Bit k of each mask stands for byte k of a window of `width` bytes that
// begins where a character should.
struct ByteKinds {
  std::uint64_t nonAscii, trail, lead2, lead3, e0, ed, lowTrail;
};

struct Window {
  std::uint64_t ends;  // last bytes of the characters that come before the first fault
  std::size_t length;  // bytes of those characters
  bool fault;          // the run stops inside the window
};

__attribute__((always_inline)) inline Window Classify(const ByteKinds& k, unsigned width) {
  const std::uint64_t all = width == 64 ? ~0ull : (1ull << width) - 1;
  const std::uint64_t ascii = ~k.nonAscii & all;
  // C0, C1 and F0-FF: overlong two-byte forms, four-byte sequences, bytes no
  // sequence has.
  const std::uint64_t other = k.nonAscii & ~(k.trail | k.lead2 | k.lead3);
  // Trails exactly where the leads want them; a lead near the end that wants
  // bytes past the window is no fault, only left for the next window.
  const std::uint64_t wanted = ((k.lead2 | k.lead3) << 1 | k.lead3 << 2) & all;
  // E0 80-9F is an overlong form, ED A0-BF a surrogate.
  const std::uint64_t range = (k.e0 << 1 & k.lowTrail) | (k.ed << 1 & k.trail & ~k.lowTrail);
  const std::uint64_t faults = (other | (k.trail ^ wanted) | range) & all;
  std::uint64_t ends = (ascii | k.lead2 << 1 | k.lead3 << 2) & all;
  if (faults != 0) ends &= (faults & (0 - faults)) - 1;
  const std::size_t length = ends == 0 ? 0 : 64 - static_cast<std::size_t>(std::countl_zero(ends));
  return {ends, length, faults != 0};
}

__attribute__((always_inline)) inline std::uint64_t Bits(__m128i m) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(m));
}

__attribute__((always_inline)) inline Window Classify16(__m128i x) {
  ByteKinds k;
  // Signed bytes: 80-BF are -128..-65, C2-DF -62..-33, E0-EF -32..-17.
  k.nonAscii = Bits(x);
  k.trail = Bits(_mm_cmplt_epi8(x, _mm_set1_epi8(-64)));
  k.lead2 = Bits(_mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-63)),
                               _mm_cmplt_epi8(x, _mm_set1_epi8(-32))));
  k.lead3 = Bits(_mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-33)),
                               _mm_cmplt_epi8(x, _mm_set1_epi8(-16))));
  k.e0 = Bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xE0))));
  k.ed = Bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xED))));
  k.lowTrail = Bits(_mm_cmplt_epi8(x, _mm_set1_epi8(-96)));
  return Classify(k, 16);
}

// The value of the character that ends on each lane, given the lane's byte
// and the two before it (16-bit lanes). A lane whose byte is not ASCII ends
// a two-byte character when the byte before is its lead, whose top bits
// the mask 3F clears as well as 1F would, or a three-byte one when the byte
// two before is E0-EF; shifting that byte by 12 keeps just its low four bits.
__attribute__((always_inline)) inline __m128i Values8(__m128i c0, __m128i c1, __m128i c2) {
  const __m128i low6 = _mm_set1_epi16(0x3F);
  __m128i v = _mm_or_si128(_mm_and_si128(c0, low6), _mm_slli_epi16(_mm_and_si128(c1, low6), 6));
  const __m128i three = _mm_cmpgt_epi16(c2, _mm_set1_epi16(0xDF));
  v = _mm_or_si128(v, _mm_and_si128(three, _mm_slli_epi16(c2, 12)));
  const __m128i ascii = _mm_cmplt_epi16(c0, _mm_set1_epi16(0x80));
  return _mm_or_si128(_mm_and_si128(ascii, c0), _mm_andnot_si128(ascii, v));
}

// --- SSE2 ---------------------------------------------------------------------------

Utf8Progress DecodeSse2(const std::uint8_t* s, std::size_t n, char16_t* d) {
  std::size_t i = 0;
  std::size_t o = 0;
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(x) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm_unpacklo_epi8(x, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o + 8), _mm_unpackhi_epi8(x, zero));
      i += 16;
      o += 16;
      continue;
    }
    const Window w = Classify16(x);
    if (w.ends != 0) {
      const __m128i p1 = _mm_slli_si128(x, 1);
      const __m128i p2 = _mm_slli_si128(x, 2);
      alignas(16) char16_t v[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(v),
                      Values8(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(p1, zero),
                              _mm_unpacklo_epi8(p2, zero)));
      _mm_store_si128(reinterpret_cast<__m128i*>(v + 8),
                      Values8(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(p1, zero),
                              _mm_unpackhi_epi8(p2, zero)));
      // No pshufb in SSE2: every lane is stored and only the ends move on.
      // The stores stay below d + i + 16, inside the caller's n units.
      for (unsigned k = 0; k < 16; ++k) {
        d[o] = v[k];
        o += (w.ends >> k) & 1;
      }
    }
    i += w.length;
    if (w.fault || w.length == 0) return {i, o};
  }
  return Finish(&DecodePlain<true>, s, n, d, i, o);
}

Utf8Progress CountDecodedSse2(const std::uint8_t* s, std::size_t n) {
  std::size_t i = 0;
  std::size_t o = 0;
  while (i + 16 <= n) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(x) == 0) {
      i += 16;
      o += 16;
      continue;
    }
    const Window w = Classify16(x);
    o += static_cast<std::size_t>(std::popcount(w.ends));
    i += w.length;
    if (w.fault || w.length == 0) return {i, o};
  }
  return FinishCount(&CountDecodedPlain, s, n, i, o);
}

// UTF-8 of eight units in 16-bit lanes; interleaved, `first` and `second`
// give each unit's bytes in a 32-bit lane, first byte lowest.
struct Encoded8 {
  __m128i first;   // the first two bytes of each unit
  __m128i second;  // the third
  __m128i two;     // units of two bytes or more
  __m128i three;   // units of three
};

__attribute__((always_inline)) inline Encoded8 Encode8(__m128i u) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
  const __m128i small = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))), zero);
  const __m128i trail = _mm_or_si128(_mm_and_si128(u, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
  const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(u, 6), _mm_set1_epi16(0x3F)),
                                      _mm_set1_epi16(0x80));
  const __m128i first2 =
      _mm_or_si128(_mm_or_si128(_mm_srli_epi16(u, 6), _mm_set1_epi16(0xC0)), _mm_slli_epi16(trail, 8));
  const __m128i first3 = _mm_or_si128(_mm_or_si128(_mm_srli_epi16(u, 12), _mm_set1_epi16(0xE0)),
                                      _mm_slli_epi16(middle, 8));
  const __m128i multi = _mm_or_si128(_mm_andnot_si128(small, first3), _mm_and_si128(small, first2));
  const __m128i ones = _mm_cmpeq_epi16(zero, zero);
  return {_mm_or_si128(_mm_and_si128(ascii, u), _mm_andnot_si128(ascii, multi)), trail,
          _mm_xor_si128(ascii, ones), _mm_xor_si128(small, ones)};
}

__attribute__((always_inline)) inline bool AnySurrogate8(__m128i u) {
  const __m128i s = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))),
                                    _mm_set1_epi16(static_cast<short>(0xD800)));
  return _mm_movemask_epi8(s) != 0;
}

Utf8Progress EncodeSse2(const char16_t* s, std::size_t n, std::uint8_t* d) {
  std::size_t i = 0;
  std::size_t o = 0;
  // Each unit is stored as four bytes, one past its own; from 10 units
  // before the end those stores stay inside the caller's 3 * n bytes.
  while (i + 10 <= n) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (AnySurrogate8(u)) break;
    const Encoded8 e = Encode8(u);
    if (_mm_movemask_epi8(e.two) == 0) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + o), _mm_packus_epi16(u, u));
      i += 8;
      o += 8;
      continue;
    }
    alignas(16) std::uint32_t lanes[8];
    alignas(16) std::uint16_t lengths[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_unpacklo_epi16(e.first, e.second));
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), _mm_unpackhi_epi16(e.first, e.second));
    _mm_store_si128(reinterpret_cast<__m128i*>(lengths),
                    _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(1), e.two), e.three));
    for (unsigned k = 0; k < 8; ++k) {
      std::memcpy(d + o, &lanes[k], 4);
      o += lengths[k];
    }
    i += 8;
  }
  return Finish(&EncodePlain<true>, s, n, d, i, o);
}

Utf8Progress CountEncodedSse2(const char16_t* s, std::size_t n) {
  std::size_t i = 0;
  std::size_t o = 0;
  const __m128i zero = _mm_setzero_si128();
  while (i + 8 <= n) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (AnySurrogate8(u)) break;
    const auto wide = [&](short mask) {
      const __m128i m = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(mask)), zero);
      return 8 - std::popcount(static_cast<unsigned>(_mm_movemask_epi8(m))) / 2;
    };
    o += 8 + static_cast<std::size_t>(wide(static_cast<short>(0xFF80)) + wide(static_cast<short>(0xF800)));
    i += 8;
  }
  return FinishCount(&CountEncodedPlain, s, n, i, o);
}

constexpr Utf8KernelPath kSse2{"sse2", &DecodeSse2, &CountDecodedSse2, &EncodeSse2,
                               &CountEncodedSse2};

#endif

#if defined(QUORNEL_X86_WIDE_PATHS)

// --- AVX2 ---------------------------------------------------------------------------

// For each mask of eight 16-bit lanes, the byte shuffle that moves the
// marked lanes to the front in order.
struct PackTable {
  alignas(16) std::uint8_t shuffle[256][16];
};

constexpr PackTable MakePackTable() {
  PackTable t{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned at = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      if ((m >> lane & 1) == 0) continue;
      t.shuffle[m][at++] = static_cast<std::uint8_t>(2 * lane);
      t.shuffle[m][at++] = static_cast<std::uint8_t>(2 * lane + 1);
    }
    while (at < 16) t.shuffle[m][at++] = 0x80;
  }
  return t;
}

constexpr PackTable kPack = MakePackTable();

// For four units given as 32-bit lanes of up to three bytes, indexed by
// their "two bytes or more" bits (low nibble) and "three bytes" bits (high
// nibble): the shuffle that packs their bytes, and how many there are.
struct EncodeTable {
  alignas(16) std::uint8_t shuffle[256][16];
  std::uint8_t length[256];
};

constexpr EncodeTable MakeEncodeTable() {
  EncodeTable t{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned at = 0;
    for (unsigned unit = 0; unit < 4; ++unit) {
      const unsigned bytes = 1 + (m >> unit & 1) + (m >> (4 + unit) & 1);
      for (unsigned b = 0; b < bytes; ++b) t.shuffle[m][at++] = static_cast<std::uint8_t>(4 * unit + b);
    }
    t.length[m] = static_cast<std::uint8_t>(at);
    while (at < 16) t.shuffle[m][at++] = 0x80;
  }
  return t;
}

constexpr EncodeTable kEncode = MakeEncodeTable();

QUORNEL_TARGET_AVX2 __attribute__((always_inline)) inline __m256i Values16(__m256i c0, __m256i c1,
                                                                           __m256i c2) {
  const __m256i low6 = _mm256_set1_epi16(0x3F);
  __m256i v = _mm256_or_si256(_mm256_and_si256(c0, low6),
                              _mm256_slli_epi16(_mm256_and_si256(c1, low6), 6));
  const __m256i three = _mm256_cmpgt_epi16(c2, _mm256_set1_epi16(0xDF));
  v = _mm256_or_si256(v, _mm256_and_si256(three, _mm256_slli_epi16(c2, 12)));
  const __m256i ascii = _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), c0);
  return _mm256_blendv_epi8(v, c0, ascii);
}

QUORNEL_TARGET_AVX2 __attribute__((always_inline)) inline std::uint64_t Bits32(__m256i m) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}

QUORNEL_TARGET_AVX2 __attribute__((always_inline)) inline Window Classify32(__m256i y) {
  ByteKinds k;
  k.nonAscii = Bits32(y);
  k.trail = Bits32(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), y));
  k.lead2 = Bits32(_mm256_and_si256(_mm256_cmpgt_epi8(y, _mm256_set1_epi8(-63)),
                                    _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), y)));
  k.lead3 = Bits32(_mm256_and_si256(_mm256_cmpgt_epi8(y, _mm256_set1_epi8(-33)),
                                    _mm256_cmpgt_epi8(_mm256_set1_epi8(-16), y)));
  k.e0 = Bits32(_mm256_cmpeq_epi8(y, _mm256_set1_epi8(static_cast<char>(0xE0))));
  k.ed = Bits32(_mm256_cmpeq_epi8(y, _mm256_set1_epi8(static_cast<char>(0xED))));
  k.lowTrail = Bits32(_mm256_cmpgt_epi8(_mm256_set1_epi8(-96), y));
  return Classify(k, 32);
}

QUORNEL_TARGET_AVX2 __attribute__((always_inline)) inline void PackEight(__m128i values, unsigned ends,
                                                                         char16_t* d, std::size_t& o) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o),
                   _mm_shuffle_epi8(values, _mm_load_si128(
                                                reinterpret_cast<const __m128i*>(kPack.shuffle[ends]))));
  o += static_cast<std::size_t>(std::popcount(ends));
}

// 32 bytes a window; the values of each half come from 16 bytes and the two
// before them, which for the first half are the zeros shifted in (the
// window starts a character, so no character there needs them).
QUORNEL_TARGET_AVX2 Utf8Progress DecodeAvx2(const std::uint8_t* s, std::size_t n, char16_t* d) {
  std::size_t i = 0;
  std::size_t o = 0;
  while (i + 32 <= n) {
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_movemask_epi8(y) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o),
                          _mm256_cvtepu8_epi16(_mm256_castsi256_si128(y)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o + 16),
                          _mm256_cvtepu8_epi16(_mm256_extracti128_si256(y, 1)));
      i += 32;
      o += 32;
      continue;
    }
    const Window w = Classify32(y);
    const __m128i x0 = _mm256_castsi256_si128(y);
    const __m256i v0 = Values16(_mm256_cvtepu8_epi16(x0), _mm256_cvtepu8_epi16(_mm_slli_si128(x0, 1)),
                                _mm256_cvtepu8_epi16(_mm_slli_si128(x0, 2)));
    const auto load = [s, i](std::size_t at) QUORNEL_TARGET_AVX2 {
      return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + at)));
    };
    const __m256i v1 = Values16(load(16), load(15), load(14));
    // Each store writes eight units from at most d + i + 24: inside n.
    const auto ends = static_cast<std::uint32_t>(w.ends);
    PackEight(_mm256_castsi256_si128(v0), ends & 0xFF, d, o);
    PackEight(_mm256_extracti128_si256(v0, 1), ends >> 8 & 0xFF, d, o);
    PackEight(_mm256_castsi256_si128(v1), ends >> 16 & 0xFF, d, o);
    PackEight(_mm256_extracti128_si256(v1, 1), ends >> 24, d, o);
    i += w.length;
    if (w.fault || w.length == 0) return {i, o};
  }
  return Finish(&DecodeSse2, s, n, d, i, o);
}

QUORNEL_TARGET_AVX2 Utf8Progress CountDecodedAvx2(const std::uint8_t* s, std::size_t n) {
  std::size_t i = 0;
  std::size_t o = 0;
  while (i + 32 <= n) {
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_movemask_epi8(y) == 0) {
      i += 32;
      o += 32;
      continue;
    }
    const Window w = Classify32(y);
    o += static_cast<std::size_t>(std::popcount(w.ends));
    i += w.length;
    if (w.fault || w.length == 0) return {i, o};
  }
  return FinishCount(&CountDecodedSse2, s, n, i, o);
}

QUORNEL_TARGET_AVX2 __attribute__((always_inline)) inline bool AnySurrogate16(__m256i u) {
  const __m256i s =
      _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800))),
                         _mm256_set1_epi16(static_cast<short>(0xD800)));
  return !_mm256_testz_si256(s, s);
}

QUORNEL_TARGET_AVX2 __attribute__((always_inline)) inline void PackFour(__m128i lanes, unsigned index,
                                                                        std::uint8_t* d, std::size_t& o) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o),
                   _mm_shuffle_epi8(lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                               kEncode.shuffle[index]))));
  o += kEncode.length[index];
}

QUORNEL_TARGET_AVX2 Utf8Progress EncodeAvx2(const char16_t* s, std::size_t n, std::uint8_t* d) {
  std::size_t i = 0;
  std::size_t o = 0;
  const __m256i zero = _mm256_setzero_si256();
  // The last group of a window stores 16 bytes from at most 3 * (i + 12);
  // from 18 units before the end that stays inside 3 * n.
  while (i + 18 <= n) {
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (AnySurrogate16(u)) break;
    const __m256i ascii =
        _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
    if (static_cast<std::uint32_t>(_mm256_movemask_epi8(ascii)) == 0xFFFFFFFFu) {
      // packus works within 128-bit lanes: take the low half of each.
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(u, u), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), _mm256_castsi256_si128(packed));
      i += 16;
      o += 16;
      continue;
    }
    const __m256i small =
        _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800))), zero);
    const __m256i trail =
        _mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    const __m256i middle = _mm256_or_si256(
        _mm256_and_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    const __m256i first2 = _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(0xC0)), _mm256_slli_epi16(trail, 8));
    const __m256i first3 = _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi16(u, 12), _mm256_set1_epi16(0xE0)), _mm256_slli_epi16(middle, 8));
    const __m256i first = _mm256_blendv_epi8(_mm256_blendv_epi8(first3, first2, small), u, ascii);
    const __m256i ones = _mm256_cmpeq_epi16(zero, zero);
    const __m256i two = _mm256_xor_si256(ascii, ones);
    const __m256i three = _mm256_xor_si256(small, ones);
    // Units 0-3 and 8-11 come out of unpacklo, 4-7 and 12-15 out of unpackhi.
    const __m256i low = _mm256_unpacklo_epi16(first, trail);
    const __m256i high = _mm256_unpackhi_epi16(first, trail);
    // Bytes 0-7 of the mask: "two" of units 0-7, 8-15: "three" of them;
    // 16-31 the same for units 8-15.
    const auto m = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(two, three)));
    PackFour(_mm256_castsi256_si128(low), (m & 0x0F) | (m >> 4 & 0xF0), d, o);
    PackFour(_mm256_castsi256_si128(high), (m >> 4 & 0x0F) | (m >> 8 & 0xF0), d, o);
    PackFour(_mm256_extracti128_si256(low, 1), (m >> 16 & 0x0F) | (m >> 20 & 0xF0), d, o);
    PackFour(_mm256_extracti128_si256(high, 1), (m >> 20 & 0x0F) | (m >> 24 & 0xF0), d, o);
    i += 16;
  }
  return Finish(&EncodeSse2, s, n, d, i, o);
}

QUORNEL_TARGET_AVX2 Utf8Progress CountEncodedAvx2(const char16_t* s, std::size_t n) {
  std::size_t i = 0;
  std::size_t o = 0;
  const __m256i zero = _mm256_setzero_si256();
  while (i + 16 <= n) {
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (AnySurrogate16(u)) break;
    const __m256i ascii =
        _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m256i small =
        _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800))), zero);
    // Two mask bits per unit: 16 units of one byte, plus one per unit that
    // is not ASCII, plus one per unit of three bytes.
    const auto notAscii = static_cast<std::uint32_t>(~_mm256_movemask_epi8(ascii));
    const auto notSmall = static_cast<std::uint32_t>(~_mm256_movemask_epi8(small));
    o += 16 + static_cast<std::size_t>((std::popcount(notAscii) + std::popcount(notSmall)) / 2);
    i += 16;
  }
  return FinishCount(&CountEncodedSse2, s, n, i, o);
}

constexpr Utf8KernelPath kAvx2{"avx2", &DecodeAvx2, &CountDecodedAvx2, &EncodeAvx2,
                               &CountEncodedAvx2};

// --- AVX-512 (BW with VBMI and VBMI2) ------------------------------------------------
// 64 bytes a window. The byte kinds come straight out of mask compares, the
// bytes one and two before each lane out of a cross-lane permute (zeros at
// the front, as the window starts a character), and the lanes that end a
// character are packed by a compress instead of a table. Counting stays
// with the AVX2 code, which is not what limits a conversion.

QUORNEL_TARGET_AVX512 __attribute__((always_inline)) inline __m512i Values32(__m512i c0, __m512i c1,
                                                                             __m512i c2) {
  const __m512i low6 = _mm512_set1_epi16(0x3F);
  __m512i v = _mm512_or_si512(_mm512_and_si512(c0, low6),
                              _mm512_slli_epi16(_mm512_and_si512(c1, low6), 6));
  const __mmask32 three = _mm512_cmpgt_epi16_mask(c2, _mm512_set1_epi16(0xDF));
  v = _mm512_or_si512(v, _mm512_maskz_mov_epi16(three, _mm512_slli_epi16(c2, 12)));
  const __mmask32 ascii = _mm512_cmplt_epi16_mask(c0, _mm512_set1_epi16(0x80));
  return _mm512_mask_blend_epi16(ascii, v, c0);
}

QUORNEL_TARGET_AVX512 __attribute__((always_inline)) inline Window Classify64(__m512i z) {
  ByteKinds k;
  const auto below = [z](int bound) QUORNEL_TARGET_AVX512 {
    return static_cast<std::uint64_t>(_mm512_cmplt_epi8_mask(z, _mm512_set1_epi8(static_cast<char>(bound))));
  };
  const auto above = [z](int bound) QUORNEL_TARGET_AVX512 {
    return static_cast<std::uint64_t>(_mm512_cmpgt_epi8_mask(z, _mm512_set1_epi8(static_cast<char>(bound))));
  };
  k.nonAscii = _mm512_movepi8_mask(z);
  k.trail = below(-64);
  k.lead2 = above(-63) & below(-32);
  k.lead3 = above(-33) & below(-16);
  k.e0 = _mm512_cmpeq_epi8_mask(z, _mm512_set1_epi8(static_cast<char>(0xE0)));
  k.ed = _mm512_cmpeq_epi8_mask(z, _mm512_set1_epi8(static_cast<char>(0xED)));
  k.lowTrail = below(-96);
  return Classify(k, 64);
}

// Bytes 0-31 and 32-63 of a window, as 16-bit lanes.
QUORNEL_TARGET_AVX512 __attribute__((always_inline)) inline __m512i Low32(__m512i x) {
  return _mm512_cvtepu8_epi16(_mm512_castsi512_si256(x));
}
QUORNEL_TARGET_AVX512 __attribute__((always_inline)) inline __m512i High32(__m512i x) {
  return _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(x, 1));
}

QUORNEL_TARGET_AVX512 Utf8Progress DecodeAvx512(const std::uint8_t* s, std::size_t n, char16_t* d) {
  std::size_t i = 0;
  std::size_t o = 0;
  alignas(64) std::uint8_t back1[64], back2[64];
  for (unsigned k = 0; k < 64; ++k) {
    back1[k] = static_cast<std::uint8_t>(k == 0 ? 0 : k - 1);
    back2[k] = static_cast<std::uint8_t>(k < 2 ? 0 : k - 2);
  }
  const __m512i before1 = _mm512_load_si512(back1);
  const __m512i before2 = _mm512_load_si512(back2);
  while (i + 64 <= n) {
    const __m512i z = _mm512_loadu_si512(s + i);
    if (_mm512_movepi8_mask(z) == 0) {
      _mm512_storeu_si512(d + o, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(z)));
      _mm512_storeu_si512(d + o + 32, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(z, 1)));
      i += 64;
      o += 64;
      continue;
    }
    const Window w = Classify64(z);
    const __m512i z1 = _mm512_maskz_permutexvar_epi8(~std::uint64_t{1}, before1, z);
    const __m512i z2 = _mm512_maskz_permutexvar_epi8(~std::uint64_t{3}, before2, z);
    // Each store writes 32 units from at most d + i + 32: inside n.
    const __m512i v0 = Values32(Low32(z), Low32(z1), Low32(z2));
    const auto ends0 = static_cast<__mmask32>(w.ends);
    _mm512_storeu_si512(d + o, _mm512_maskz_compress_epi16(ends0, v0));
    o += static_cast<std::size_t>(std::popcount(static_cast<std::uint32_t>(ends0)));
    const __m512i v1 = Values32(High32(z), High32(z1), High32(z2));
    const auto ends1 = static_cast<__mmask32>(w.ends >> 32);
    _mm512_storeu_si512(d + o, _mm512_maskz_compress_epi16(ends1, v1));
    o += static_cast<std::size_t>(std::popcount(static_cast<std::uint32_t>(ends1)));
    i += w.length;
    if (w.fault || w.length == 0) return {i, o};
  }
  return Finish(&DecodeAvx2, s, n, d, i, o);
}

// Sixteen units as 32-bit lanes holding their one to three bytes; the bytes
// in use are picked out by a compress.
QUORNEL_TARGET_AVX512 __attribute__((always_inline)) inline void EncodeSixteen(__m256i units,
                                                                                std::uint8_t* d,
                                                                                std::size_t& o) {
  const __m512i e = _mm512_cvtepu16_epi32(units);
  const __mmask16 two = _mm512_cmpge_epu32_mask(e, _mm512_set1_epi32(0x80));
  const __mmask16 three = _mm512_cmpge_epu32_mask(e, _mm512_set1_epi32(0x800));
  const __m512i low6 = _mm512_set1_epi32(0x3F);
  const __m512i trail = _mm512_or_si512(_mm512_and_si512(e, low6), _mm512_set1_epi32(0x80));
  const __m512i middle = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(e, 6), low6),
                                         _mm512_set1_epi32(0x80));
  const __m512i lanes2 = _mm512_or_si512(
      _mm512_or_si512(_mm512_srli_epi32(e, 6), _mm512_set1_epi32(0xC0)), _mm512_slli_epi32(trail, 8));
  const __m512i lanes3 = _mm512_or_si512(
      _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(e, 12), _mm512_set1_epi32(0xE0)),
                      _mm512_slli_epi32(middle, 8)),
      _mm512_slli_epi32(trail, 16));
  const __m512i lanes = _mm512_mask_blend_epi32(three, _mm512_mask_blend_epi32(two, e, lanes2), lanes3);
  const std::uint64_t keep = 0x1111111111111111ull | _pdep_u64(two, 0x2222222222222222ull) |
                             _pdep_u64(three, 0x4444444444444444ull);
  _mm512_storeu_si512(d + o, _mm512_maskz_compress_epi8(keep, lanes));
  o += static_cast<std::size_t>(std::popcount(keep));
}

QUORNEL_TARGET_AVX512 Utf8Progress EncodeAvx512(const char16_t* s, std::size_t n, std::uint8_t* d) {
  std::size_t i = 0;
  std::size_t o = 0;
  // The second group of a window stores 64 bytes from at most 3 * (i + 16);
  // from 38 units before the end that stays inside 3 * n.
  while (i + 38 <= n) {
    const __m512i u = _mm512_loadu_si512(s + i);
    const __m512i high5 = _mm512_and_si512(u, _mm512_set1_epi16(static_cast<short>(0xF800)));
    if (_mm512_cmpeq_epi16_mask(high5, _mm512_set1_epi16(static_cast<short>(0xD800))) != 0) break;
    if (_mm512_cmpge_epu16_mask(u, _mm512_set1_epi16(0x80)) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + o), _mm512_cvtepi16_epi8(u));
      i += 32;
      o += 32;
      continue;
    }
    EncodeSixteen(_mm512_castsi512_si256(u), d, o);
    EncodeSixteen(_mm512_extracti64x4_epi64(u, 1), d, o);
    i += 32;
  }
  return Finish(&EncodeAvx2, s, n, d, i, o);
}

constexpr Utf8KernelPath kAvx512{"avx512", &DecodeAvx512, &CountDecodedAvx2, &EncodeAvx512,
                                 &CountEncodedAvx2};

constexpr Utf8KernelPath kVectorPaths[] = {kSse2, kAvx2, kAvx512};

#elif defined(__SSE2__)

constexpr Utf8KernelPath kVectorPaths[] = {kSse2};

#endif

}  // namespace

const Utf8KernelPath& Utf8KernelReference() { return kReference; }

// The vector paths by the level they need: SSE2, AVX2, AVX-512.
std::span<const Utf8KernelPath> Utf8KernelVectorPaths() {
#if defined(QUORNEL_X86_WIDE_PATHS)
  const SimdLevel level = ProcessorSimdLevel();
  return std::span<const Utf8KernelPath>(kVectorPaths, level >= SimdLevel::kAvx512 ? 3
                                                       : level >= SimdLevel::kAvx2 ? 2
                                                                                   : 1);
#elif defined(__SSE2__)
  return kVectorPaths;
#else
  return {};
#endif
}

const Utf8KernelPath& Utf8Kernel() {
#if defined(QUORNEL_X86_WIDE_PATHS)
  switch (SimdLevelInUse()) {
    case SimdLevel::kAvx512:
      return kAvx512;
    case SimdLevel::kAvx2:
      return kAvx2;
    case SimdLevel::kSse2:
      return kSse2;
    case SimdLevel::kScalar:
      break;
  }
#elif defined(__SSE2__)
  if (UsesSimd(SimdLevel::kSse2)) return kSse2;
#endif
  return kReference;
}

}  // namespace quornel::platform
