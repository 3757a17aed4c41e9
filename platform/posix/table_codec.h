// The conversion loops over a byte table, shared by MultiByteToWideChar,
// WideCharToMultiByte and the stream objects. Templates over the sink
// (conversion_output.h), so a size query walks the input as a real run does.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/posix/conversion_output.h"
#include "platform/posix/unicode_composition.h"
#include "tables/codepages/codepage_table.h"

namespace quornel::platform::detail {

using codepages::CodePageTable;
using codepages::kUnmapped;

// A lead byte takes the byte after it whatever that byte is (82 20 is one
// unassigned pair, not a default character and a space), except a zero byte:
// a lead byte before 00, like one at the end, stands alone and gives the code
// page's Unicode default character (U+30FB in 932, '?' elsewhere), and the 00
// is U+0000 after it, as on Windows. So the terminator of a length -1 text is
// never swallowed either. An unassigned pair gives the default character too.
inline bool TakesTrail(const CodePageTable& table, const BYTE* s, std::size_t i, std::size_t n) {
  return table.leadRow[s[i]] != 0 && i + 1 < n && s[i + 1] != 0;
}

// What MB_ERR_INVALID_CHARS refuses besides bytes the table does not map:
// a single byte the table sends to the private use area (Microsoft's tables
// park undefined bytes there, A0 and FD-FF in 932, so that they survive a
// round trip, but they are no characters), and bytes that decode to the
// default character without being its own encoding (the placeholder rows of
// 932 such as 85 40, or 20127's BF, which loses its high bit and reads '?').
inline bool StrictlyInvalid(const CodePageTable& table, std::uint16_t bytes, bool single, WCHAR u) {
  if (single && u >= 0xE000 && u <= 0xF8FF) return true;
  return u == table.unicodeDefault && table.Encode(u) != bytes;
}

// Whether every ASCII byte stands alone and reads as itself (and is written
// back as itself, so that MB_ERR_INVALID_CHARS has nothing to refuse in it):
// true of nearly every table, false of EBCDIC.
inline bool ReadsAsciiAsItself(const CodePageTable& table) {
  for (BYTE b = 0; b < 0x80; ++b) {
    if (table.leadRow[b] != 0 || table.DecodeSingle(b) != b || table.Encode(b) != b) return false;
  }
  return true;
}

// One character of the table from s[i] on: its unit in `u` and `i` past it;
// false for bytes MB_ERR_INVALID_CHARS refuses (under `strict`), else the
// table's default for what it does not map.
[[gnu::always_inline]] inline bool DecodeCharacter(const CodePageTable& table, const BYTE* s, std::size_t& i,
                                                   std::size_t n, bool strict, WCHAR& u) {
  const BYTE b = s[i];
  std::uint16_t bytes = b;
  const bool single = table.leadRow[b] == 0;
  if (single) {
    u = table.DecodeSingle(b);
    ++i;
  } else if (TakesTrail(table, s, i, n)) {
    bytes = static_cast<std::uint16_t>(b << 8 | s[i + 1]);
    u = table.DecodePair(b, s[i + 1]);
    i += 2;
  } else {
    u = kUnmapped;
    ++i;
  }
  if (u == kUnmapped) {
    if (strict) return false;
    u = table.unicodeDefault;
  } else if (strict && StrictlyInvalid(table, bytes, single, u)) {
    return false;
  }
  return true;
}

// A step may take 16 ASCII bytes at once where the table reads them as
// themselves: when s[0..16) are all ASCII, writes them at `d` and is true.
constexpr std::size_t kAsciiBlock = 16;
[[gnu::always_inline]] inline bool WidenAsciiBlock(const BYTE* s, WCHAR* d) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  if (_mm_movemask_epi8(bytes) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(bytes, zero));
  return true;
#else
  (void)s;
  (void)d;
  return false;
#endif
}

template <typename Sink>
inline ConversionStatus DecodeTable(const CodePageTable& table, const BYTE* s, std::size_t n,
                             bool terminated, DWORD flags, Sink& sink) {
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  const bool composite = (flags & MB_COMPOSITE) != 0;
  const bool asciiBlocks = !composite && n >= 64 && ReadsAsciiAsItself(table);
  std::size_t i = 0;
  // Without MB_COMPOSITE no byte gives more than one unit: where the buffer
  // has a unit for every byte, one plain loop writes them all, the same
  // steps as below without a check of room between them.
  if constexpr (requires { sink.Cursor(); }) {
    if (!composite && sink.Room() >= n) {
      WCHAR* const begin = sink.Cursor();
      WCHAR* d = begin;
      bool ok = true;
      while (i < n) {
        if (asciiBlocks && i + kAsciiBlock <= n && WidenAsciiBlock(s + i, d)) {
          d += kAsciiBlock;
          i += kAsciiBlock;
          continue;
        }
        WCHAR u;
        if (!(ok = DecodeCharacter(table, s, i, n, strict, u))) break;
        *d++ = u;
      }
      sink.Advance(static_cast<std::size_t>(d - begin));
      if (!ok) return ConversionStatus::kInvalidChar;
      if (terminated && !sink.Put(0)) return ConversionStatus::kNoRoom;
      return ConversionStatus::kOk;
    }
  }
  const ConversionStatus status = RunSteps(
      sink, composite ? kMaxDecomposition : asciiBlocks ? kAsciiBlock : 1, [&] { return i < n; },
      [&](auto& out) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(out)>, UncheckedSink<WCHAR>>) {
          if (asciiBlocks && i + kAsciiBlock <= n && WidenAsciiBlock(s + i, out.at)) {
            out.at += kAsciiBlock;
            i += kAsciiBlock;
            return ConversionStatus::kOk;
          }
        }
        WCHAR u;
        if (!DecodeCharacter(table, s, i, n, strict, u)) return ConversionStatus::kInvalidChar;
        if (composite) {
          WCHAR parts[kMaxDecomposition];
          if (const int count = CanonicalDecomposition(u, parts); count > 0) {
            for (int k = 0; k < count; ++k) {
              if (!out.Put(parts[k])) return ConversionStatus::kNoRoom;
            }
            return ConversionStatus::kOk;
          }
        }
        return out.Put(u) ? ConversionStatus::kOk : ConversionStatus::kNoRoom;
      });
  if (status != ConversionStatus::kOk) return status;
  if (terminated && !sink.Put(0)) return ConversionStatus::kNoRoom;
  return ConversionStatus::kOk;
}

// Whether `bytes` decode back to `u`: false for the best-fit entries of the
// table (é to 'e' in 932), which WC_NO_BEST_FIT_CHARS refuses.
inline bool RoundTrips(const CodePageTable& table, std::uint16_t bytes, WCHAR u) {
  if (bytes > 0xFF) {
    const auto lead = static_cast<BYTE>(bytes >> 8);
    return table.leadRow[lead] != 0 && table.DecodePair(lead, static_cast<BYTE>(bytes)) == u;
  }
  return table.leadRow[bytes] == 0 && table.DecodeSingle(static_cast<BYTE>(bytes)) == u;
}

// Whether every ASCII unit encodes to its own byte, as a plain copy would
// write it (true of the Japanese and Western tables; not of every code page).
inline bool WritesAsciiAsItself(const CodePageTable& table) {
  for (WCHAR u = 0; u < 0x80; ++u) {
    if (table.Encode(u) != u) return false;
  }
  return true;
}

struct EncodeOptions {
  DWORD flags;
  std::uint16_t defaultChar;  // bytes as in the table: high byte non-zero for two
};

template <typename Sink>
bool PutBytes(Sink& sink, std::uint16_t bytes) {
  if (bytes > 0xFF && !sink.Put(static_cast<char>(bytes >> 8))) return false;
  return sink.Put(static_cast<char>(bytes & 0xFF));
}

// The units a table writes as themselves: their bytes decode back to them.
// Surrogates are in the set, so that counting the units outside it counts
// the BMP characters written as something else. Made once per table.
struct ExactSet {
  std::uint64_t bits[0x10000 / 64];
  [[nodiscard]] bool Has(WCHAR u) const { return (bits[u >> 6] >> (u & 63)) & 1; }
};
[[nodiscard]] const ExactSet& ExactFor(const CodePageTable& table);

// The AVX-512 path of EncodeTablePlain (table_encode_avx512.cpp): null when
// this processor has none; otherwise EncodeSixteenAvx512 writes the
// characters of 16 units (at most 32 bytes) at `at`, returns the end, adds to
// `inexact` the units outside the table's ExactSet and sets `unmapped` for a
// default character, exactly as the scalar loop below does.
struct FlatTable;
[[nodiscard]] const FlatTable* Avx512TableFor(const CodePageTable& table);
char* EncodeSixteenAvx512(const FlatTable& flat, const WCHAR* units, std::uint16_t defaultChar,
                          char* at, std::uint64_t& inexact, bool& unmapped);

// The scalar loop EncodeSixteenAvx512 must equal: the characters of 16 units at
// `at` (at most 32 bytes), with `exact` the units outside it added to
// `inexact`. Locals throughout: the byte stores may alias anything, and
// would make the compiler reload every field after each one.
inline char* EncodeSixteenScalar(const CodePageTable& table, const WCHAR* units,
                                 std::uint16_t defaultChar, char* at, const ExactSet* exact,
                                 std::uint64_t& inexact, bool& unmapped) {
  const std::uint16_t* const index = table.encodeIndex;
  const std::uint16_t* const blocks = table.encodeBlocks;
  if (exact != nullptr) {
    unsigned out16 = 0;
    for (std::size_t k = 0; k < 16; ++k) out16 += !exact->Has(units[k]);
    inexact += out16;
  }
  bool missing = false;
  for (std::size_t k = 0; k < 16; ++k) {
    const WCHAR u = units[k];
    std::uint16_t bytes = blocks[index[u >> 8] * 256u + (u & 0xFFu)];
    if (bytes == kUnmapped) {
      missing = true;
      bytes = defaultChar;
    }
    const bool two = bytes > 0xFF;
    at[0] = static_cast<char>(two ? bytes >> 8 : bytes);
    at[1] = static_cast<char>(bytes);
    at += 1 + two;
  }
  if (missing) unmapped = true;
  return at;
}

// EncodeTable without WC_COMPOSITECHECK and WC_NO_BEST_FIT_CHARS, as most
// callers convert: each unit is one lookup. While the buffer has room, a
// step takes 16 units: ASCII as a block where the table writes it as itself,
// otherwise unit by unit with the two bytes of a character stored at once
// (a one-byte character's second store is overwritten by what follows).
// With `exact`, also adds to `inexact` the units outside that set.
template <typename Sink>
inline ConversionStatus EncodeTablePlain(const CodePageTable& table, const WCHAR* s, std::size_t n,
                                         std::uint16_t defaultChar, Sink& sink, bool& usedDefault,
                                         const ExactSet* exact = nullptr,
                                         std::uint64_t* inexact = nullptr) {
  std::size_t i = 0;
  std::uint64_t misses = 0;
  const FlatTable* const avx512 = n >= 64 ? Avx512TableFor(table) : nullptr;
#if defined(__SSE2__)
  // ASCII blocks are not counted: only where all of ASCII comes back as itself.
  const bool asciiRuns = n >= 64 && WritesAsciiAsItself(table) &&
                         (exact == nullptr || (~exact->bits[0] | ~exact->bits[1]) == 0);
#endif
  const ConversionStatus status = RunSteps(
      sink, 32, [&] { return i < n; },
      [&](auto& out) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(out)>, UncheckedSink<char>>) {
          if (n - i >= 16) {
#if defined(__SSE2__)
            if (asciiRuns) {
              const auto* at = reinterpret_cast<const __m128i*>(s + i);
              const __m128i low = _mm_loadu_si128(at);
              const __m128i high = _mm_loadu_si128(at + 1);
              const __m128i top = _mm_set1_epi16(-128);
              if (_mm_movemask_epi8(_mm_cmpeq_epi8(
                      _mm_packs_epi16(_mm_and_si128(low, top), _mm_and_si128(high, top)),
                      _mm_setzero_si128())) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out.at), _mm_packus_epi16(low, high));
                out.at += 16;
                i += 16;
                return ConversionStatus::kOk;
              }
            }
#endif
            bool unmapped = false;
            out.at = avx512 != nullptr
                         ? EncodeSixteenAvx512(*avx512, s + i, defaultChar, out.at, misses,
                                               unmapped)
                         : EncodeSixteenScalar(table, s + i, defaultChar, out.at, exact, misses,
                                               unmapped);
            if (unmapped) usedDefault = true;
            i += 16;
            return ConversionStatus::kOk;
          }
        }
        if (exact != nullptr) misses += !exact->Has(s[i]);
        std::uint16_t bytes = table.Encode(s[i++]);
        if (bytes == kUnmapped) {
          usedDefault = true;
          bytes = defaultChar;
        }
        return PutBytes(out, bytes) ? ConversionStatus::kOk : ConversionStatus::kNoRoom;
      });
  if (inexact != nullptr) *inexact += misses;
  return status;
}

// Each unit goes through the table on its own, so the halves of a surrogate
// pair each give the default character. Under WC_COMPOSITECHECK a unit
// followed by a combining mark is first composed with it; when the code page
// holds the composite (best fit included) it is written for both, otherwise
// the pair goes the way the composite mode says (separately by default).
template <typename Sink>
inline ConversionStatus EncodeTable(const CodePageTable& table, const WCHAR* s, std::size_t n,
                             bool terminated, const EncodeOptions& options, Sink& sink,
                             bool& usedDefault) {
  const bool noBestFit = (options.flags & WC_NO_BEST_FIT_CHARS) != 0;
  const CombiningSet* const combining =
      (options.flags & WC_COMPOSITECHECK) != 0 ? &Combining() : nullptr;
  const auto lookup = [&](WCHAR u) -> std::uint16_t {
    const std::uint16_t bytes = table.Encode(u);
    if (bytes == kUnmapped || (noBestFit && !RoundTrips(table, bytes, u))) return kUnmapped;
    return bytes;
  };
  if (combining == nullptr && !noBestFit) {
    const ConversionStatus status =
        EncodeTablePlain(table, s, n, options.defaultChar, sink, usedDefault);
    if (status != ConversionStatus::kOk) return status;
    if (terminated && !sink.Put(0)) return ConversionStatus::kNoRoom;
    return ConversionStatus::kOk;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  // Runs of ASCII go 16 units at a time where the table writes ASCII as
  // itself (checked once, for texts long enough to have runs), unless a
  // combining mark follows the run and may compose with its last letter.
  const bool asciiRuns = n >= 64 && WritesAsciiAsItself(table);
  std::size_t nextTry = 0;
#endif
  const FlatTable* const avx512 =
      combining != nullptr && !noBestFit && n >= 64 ? Avx512TableFor(table) : nullptr;
  std::size_t blockAfter = 0;
  // Every step writes one character of at most two bytes, or 16 units.
  const ConversionStatus status = RunSteps(
      sink, 32, [&] { return i < n; },
      [&](auto& out) {
#if defined(__SSE2__)
        if (asciiRuns && s[i] < 0x80 && i >= nextTry && n - i > 16) {
          const auto* at = reinterpret_cast<const __m128i*>(s + i);
          const __m128i low = _mm_loadu_si128(at);
          const __m128i high = _mm_loadu_si128(at + 1);
          const __m128i top = _mm_set1_epi16(-128);
          const unsigned ascii = static_cast<unsigned>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(
                  _mm_packs_epi16(_mm_and_si128(low, top), _mm_and_si128(high, top)),
                  _mm_setzero_si128())));
          if (ascii == 0xFFFF && (combining == nullptr || !combining->Has(s[i + 16]))) {
            alignas(16) char run[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(run), _mm_packus_epi16(low, high));
            i += 16;
            return out.PutRun(run, 16) ? ConversionStatus::kOk : ConversionStatus::kNoRoom;
          }
          // Not a whole run: the units up to the first other one go singly.
          nextTry = i + static_cast<std::size_t>(std::countr_one(ascii)) + 1;
        }
#endif
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(out)>, UncheckedSink<char>>) {
          // Sixteen units none of which a combining mark follows compose with
          // nothing: each is one lookup, as without the check.
          if (combining != nullptr && !noBestFit && n - i > 16 && i >= blockAfter) {
            std::size_t lastMark = 0;
            for (std::size_t k = 1; k <= 16; ++k) {
              if (combining->Has(s[i + k])) lastMark = k;
            }
            // Where marks are, the units up to the last one go singly.
            blockAfter = i + lastMark;
            if (lastMark == 0) {
              bool unmapped = false;
              std::uint64_t ignored = 0;
              out.at = avx512 != nullptr
                           ? EncodeSixteenAvx512(*avx512, s + i, options.defaultChar, out.at,
                                                 ignored, unmapped)
                           : EncodeSixteenScalar(table, s + i, options.defaultChar, out.at,
                                                 nullptr, ignored, unmapped);
              if (unmapped) usedDefault = true;
              i += 16;
              return ConversionStatus::kOk;
            }
          }
        }
        const WCHAR u = s[i];
        if (combining != nullptr && i + 1 < n && combining->Has(s[i + 1])) {
          const int composite = ComposePair(u, s[i + 1]);
          const std::uint16_t bytes =
              composite >= 0 ? lookup(static_cast<WCHAR>(composite)) : kUnmapped;
          if (bytes != kUnmapped && bytes != table.defaultChar) {
            i += 2;
            return PutBytes(out, bytes) ? ConversionStatus::kOk : ConversionStatus::kNoRoom;
          }
          if (options.flags & WC_DEFAULTCHAR) {
            usedDefault = true;
            i += 2;
            return PutBytes(out, options.defaultChar) ? ConversionStatus::kOk
                                                      : ConversionStatus::kNoRoom;
          }
          if (options.flags & WC_DISCARDNS) {
            std::uint16_t base = lookup(u);
            if (base == kUnmapped) {
              usedDefault = true;
              base = options.defaultChar;
            }
            i += 2;
            return PutBytes(out, base) ? ConversionStatus::kOk : ConversionStatus::kNoRoom;
          }
        }
        std::uint16_t bytes = lookup(u);
        if (bytes == kUnmapped) {
          usedDefault = true;
          bytes = options.defaultChar;
        }
        ++i;
        return PutBytes(out, bytes) ? ConversionStatus::kOk : ConversionStatus::kNoRoom;
      });
  if (status != ConversionStatus::kOk) return status;
  if (terminated && !sink.Put(0)) return ConversionStatus::kNoRoom;
  return ConversionStatus::kOk;
}

// The caller's default character: one byte, or two when the first is a lead
// byte of the code page.
inline std::uint16_t CallerDefault(const CodePageTable& table, LPCSTR defaultChar) {
  const auto first = static_cast<BYTE>(defaultChar[0]);
  if (first != 0 && table.leadRow[first] != 0 && defaultChar[1] != 0) {
    return static_cast<std::uint16_t>(first << 8 | static_cast<BYTE>(defaultChar[1]));
  }
  return first;
}

}  // namespace quornel::platform::detail
