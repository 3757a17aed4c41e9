// String operations by characters, on the index family's walks: a range of
// characters becomes a range of elements in one walk, then a plain element
// copy, delete or insert does the rest.
#include "textunits/string_ops.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/x86_intrinsics.h"
#include "textunits/defaults.h"
#include "textunits/element_index.h"
#include "textunits/element_index_core.h"
#include "textunits/reverse_copy.h"
#include "textunits/unit_screen.h"

using namespace textunits::detail;

namespace {

// --- Plain element operations (1-based positions) -----------------------------

template <typename Str>
Str ElementCopy(const Str& s, std::int64_t i, std::int64_t count) {
  const auto n = static_cast<std::int64_t>(s.size());
  if (n == 0 || i > n || count < 0) return Str();
  if (i < 1) i = 1;
  const std::int64_t end = std::min(n, i - 1 + count);  // exclusive, 0-based
  if (end <= i - 1) return Str();
  return s.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(end - (i - 1)));
}

template <typename Str>
void ElementDelete(Str& s, std::int64_t i, std::int64_t count) {
  const auto n = static_cast<std::int64_t>(s.size());
  if (i < 1 || i > n || count <= 0) return;
  const std::int64_t end = std::min(n, i - 1 + count);
  s.erase(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(end - (i - 1)));
}

template <typename Str>
void ElementInsert(const Str& source, Str& s, std::int64_t i) {
  if (source.empty()) return;
  if (i < 1) i = 1;
  if (i > static_cast<std::int64_t>(s.size())) {
    s += source;
  } else {
    s.insert(static_cast<std::size_t>(i - 1), source);
  }
}

ByteString Tagged(std::string bytes, const ByteString& source) {
  ByteString result(std::string_view(), source.tag());
  result.bytes() = std::move(bytes);
  return result;
}

ByteString ByteCopy(const ByteString& s, const TElementIndexCount& r) {
  if (r.Index <= 0) return ByteString();
  return Tagged(ElementCopy(s.bytes(), r.Index, r.Count), s);
}

// --- Searches -----------------------------------------------------------------

// First occurrence of `sub` in `str`, from `from` on; npos when there is none.
template <typename Char>
std::size_t FirstOccurrence(std::basic_string_view<Char> str, std::basic_string_view<Char> sub,
                            std::size_t from) {
  if (sub.empty() || sub.size() > str.size()) return std::basic_string_view<Char>::npos;
  return str.find(sub, from);
}

}  // namespace

// --- Copy, left, mid, right -----------------------------------------------------

ByteString TuCopy(const ByteString& s, std::int32_t index, std::int32_t count,
                  std::uint32_t codePage) {
  return ByteCopy(s, TuCharToElementIndexCount(s, index, count, codePage));
}

UnicodeString TuCopy(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  const TElementIndexCount r = TuCharToElementIndexCount(s, index, count);
  if (r.Index <= 0) return UnicodeString();
  return ElementCopy(s, r.Index, r.Count);
}

ByteString TuLeftStr(const ByteString& s, std::int32_t count, std::uint32_t codePage) {
  return TuCopy(s, 1, count, codePage);
}
UnicodeString TuLeftStr(const UnicodeString& s, std::int32_t count) { return TuCopy(s, 1, count); }

ByteString TuMidStr(const ByteString& s, std::int32_t index, std::int32_t count,
                    std::uint32_t codePage) {
  return TuCopy(s, index, count, codePage);
}
UnicodeString TuMidStr(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  return TuCopy(s, index, count);
}

ByteString TuRightStr(const ByteString& s, std::int32_t count, std::uint32_t codePage) {
  const std::int64_t from = std::int64_t{TuLength(s, codePage)} - count + 1;
  if (from <= 0) return s;
  return TuCopy(s, Narrow(from), count, codePage);
}

UnicodeString TuRightStr(const UnicodeString& s, std::int32_t count) {
  const std::int64_t from = std::int64_t{TuLength(s)} - count + 1;
  if (from <= 0) return s;
  return TuCopy(s, Narrow(from), count);
}

// --- Delete, insert -------------------------------------------------------------

void TuDelete(ByteString& s, std::int32_t index, std::int32_t count, std::uint32_t codePage) {
  const TElementIndexCount r = TuCharToElementIndexCount(s, index, count, codePage);
  if (r.Index > 0) ElementDelete(s.bytes(), r.Index, r.Count);
}

void TuDelete(UnicodeString& s, std::int32_t index, std::int32_t count) {
  const TElementIndexCount r = TuCharToElementIndexCount(s, index, count);
  if (r.Index > 0) ElementDelete(s, r.Index, r.Count);
}

void TuInsert(const ByteString& source, ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const std::int32_t e = TuCharToElementIndex(s, index, codePage);
  if (s.empty()) {
    s = source;  // the result takes the inserted string's tag
    return;
  }
  ElementInsert(source.bytes(), s.bytes(), e <= 0 ? static_cast<std::int64_t>(s.size()) + 1 : e);
}

void TuInsert(const UnicodeString& source, UnicodeString& s, std::int32_t index) {
  const std::int32_t e = TuCharToElementIndex(s, index);
  ElementInsert(source, s, e <= 0 ? static_cast<std::int64_t>(s.size()) + 1 : e);
}

// --- Reverse --------------------------------------------------------------------

namespace {

// Double-byte text: the characters partition the walk, so its reverse is
// the bytes reversed with each two-byte character's bytes swapped back. A
// block's two-byte characters are known from its scan (their first bytes,
// `leads`; `carry` says the block opens with the second byte of one), so each
// block is filled as soon as it is scanned, while its bytes are at hand.

// Byte j of the text as it goes out, reversed: a first byte gives way to its
// second and the second to its first.
inline char SwappedByte(const char* p, std::size_t j, std::uint64_t leads, std::uint64_t trails,
                        std::size_t base) {
  const unsigned bit = static_cast<unsigned>(j - base);
  if ((leads >> bit) & 1) return p[j + 1];
  if ((trails >> bit) & 1) return p[j - 1];
  return p[j];
}

#if defined(QUORNEL_X86_WIDE_PATHS)
// 32 bits of a mask as 32 bytes of 0x00 or 0xFF.
__attribute__((target("avx2"), always_inline)) inline __m256i ExpandMask32(std::uint32_t mask) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                          2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(mask)), spread);
  return _mm256_cmpeq_epi8(_mm256_and_si256(v, bits), bits);
}

// Bytes [j, j + 32) of a block, where p[j - 1] and p[j + 32] can be read.
__attribute__((target("avx2"))) void FillPairs32(const char* p, std::size_t j, std::uint32_t leads,
                                                 std::uint32_t trails, char* outEnd) {
  const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                           15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
  if ((leads | trails) != 0) {
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j + 1));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j - 1));
    x = _mm256_blendv_epi8(x, next, ExpandMask32(leads));
    x = _mm256_blendv_epi8(x, prev, ExpandMask32(trails));
  }
  x = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x, reverse), 0x4E);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(outEnd - j - 32), x);
}
#endif

#if defined(__SSE2__)
// Bytes [j, j + 16), the same with SSE2.
inline void FillPairs16(const char* p, std::size_t j, std::uint32_t leads, std::uint32_t trails,
                        char* outEnd) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
  if ((leads | trails) != 0) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 1));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - 1));
    const __m128i lm = ExpandMask16(leads);
    const __m128i tm = ExpandMask16(trails);
    x = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(lm, tm), x),
                     _mm_or_si128(_mm_and_si128(lm, next), _mm_and_si128(tm, prev)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(outEnd - j - 16), ReverseBytes16(x));
}
#endif

// Bytes [base, end) of one block; byte j goes to outEnd[-1 - j].
void FillPairsBlock(const char* p, std::size_t n, std::size_t base, std::size_t end,
                    std::uint64_t leads, std::uint64_t carry, bool avx2, char* outEnd) {
  const std::uint64_t trails = (leads << 1) | carry;
  std::size_t j = base;
#if defined(__SSE2__)
  // Vectors need the byte before the chunk and the one after it.
  const auto fits = [&](std::size_t width) { return j > 0 && j + width <= end && j + width < n; };
#if defined(QUORNEL_X86_WIDE_PATHS)
  if (avx2) {
    for (; fits(32); j += 32) {
      const unsigned bit = static_cast<unsigned>(j - base);
      FillPairs32(p, j, static_cast<std::uint32_t>(leads >> bit),
                  static_cast<std::uint32_t>(trails >> bit), outEnd);
    }
  }
#endif
  for (; fits(16); j += 16) {
    const unsigned bit = static_cast<unsigned>(j - base);
    FillPairs16(p, j, static_cast<std::uint32_t>(leads >> bit) & 0xFFFF,
                static_cast<std::uint32_t>(trails >> bit) & 0xFFFF, outEnd);
  }
  (void)avx2;
#else
  (void)n;
  (void)avx2;
#endif
  for (; j < end; ++j) outEnd[-1 - static_cast<std::ptrdiff_t>(j)] = SwappedByte(p, j, leads, trails, base);
}

ByteString ReversePairs(const ByteString& s, const ByteText& t) {
  const char* p = s.data();
  const std::size_t n = s.size();
  const std::size_t z = ZeroTerminatedLength(p, n);
  std::string out(z, '\0');
  char* outEnd = out.data() + z;
  const bool avx2 = UsesAvx2Screen();
  CharScanner<char> scan(p, z, Grouping::kPairs, &t.cls.lead);
  ScanBlock block;
  std::uint64_t carry = 0;
  bool leadAtEnd = false;
  while (scan.Next(block)) {
    std::uint64_t leads = block.starts & block.leads;
    const std::size_t end = std::min(block.base + kScanBlock, z);
    // A lead that ends the walk pairs with what follows it, outside the walk:
    // it goes first, as it is, with that element after it.
    const std::uint64_t last = 1ull << (end - 1 - block.base);
    if (end == z && (leads & last) != 0) {
      leadAtEnd = true;
      leads &= ~last;
    }
    FillPairsBlock(p, n, block.base, end, leads, carry, avx2, outEnd);
    carry = leads >> 63;
  }
  if (leadAtEnd && z < n) out.insert(out.begin() + 1, p[z]);
  return Tagged(std::move(out), s);
}

// UTF-8: a character's bytes are those it announces, which may overlap the
// next character or run past the string, so each is copied by itself.
ByteString ReverseUtf8(const ByteString& s, const ByteText& t) {
  const std::size_t n = s.size();
  const auto piece = [&](std::size_t f, bool lastChar) -> std::pair<std::size_t, std::size_t> {
    const std::int64_t last = t.walk.LastOf(f);
    if (last < 0) return {f, lastChar ? n : f};
    return {f, std::min<std::size_t>(n, static_cast<std::size_t>(last) + 1)};
  };
  std::vector<std::size_t> starts;
  CharScanner<char> scan = t.walk.Scanner();
  ScanBlock block;
  while (scan.Next(block)) {
    for (std::uint64_t m = block.starts; m != 0; m &= m - 1)
      starts.push_back(block.base + static_cast<std::size_t>(std::countr_zero(m)));
  }
  std::size_t total = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const auto [a, b] = piece(starts[k], k + 1 == starts.size());
    total += b - a;
  }
  std::string out(total, '\0');
  std::size_t back = total;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const auto [a, b] = piece(starts[k], k + 1 == starts.size());
    back -= b - a;
    std::memcpy(out.data() + back, s.data() + a, b - a);
  }
  return Tagged(std::move(out), s);
}

}  // namespace

// The characters in reverse order, each whole: what copying each character
// alone takes. In double-byte text that is its one or two bytes, and a lead
// at the walk's end takes the element after it if the string has one (the
// zero element); UTF-8 is handled apart (ReverseUtf8).
ByteString TuReverseString(const ByteString& s, std::uint32_t codePage) {
  const ByteText t(s.data(), s.size(), ResolveCodePage(s, codePage));
  if (t.Single()) {
    const std::size_t z = ZeroTerminatedLength(s.data(), s.size());
    std::string out(z, '\0');
    ReverseCopy(s.data(), z, out.data() + z);
    return Tagged(std::move(out), s);
  }
  if (t.walk.grouping == Grouping::kUtf8) return ReverseUtf8(s, t);
  return ReversePairs(s, t);
}

// Unit by unit over the whole string: a high surrogate waits for its low
// one, a low surrogate goes to the front with the unit before it, any other
// unit by itself. After the first zero unit every unit counts as single. A
// low surrogate in the first place has no unit before it and goes alone.
UnicodeString TuReverseString(const UnicodeString& s) {
  const std::size_t n = s.size();
  const char16_t* p = s.data();
  // Highs count nothing, lows two (the first unit one), the rest one. The
  // surrogates of each block are kept so that the fill below copies the
  // blocks between them whole.
  const auto bits = UsesAvx2Screen() ? &UnitBitsAvx2 : &UnitBits;
  std::vector<std::uint64_t> surrogates;
  surrogates.reserve(n / kScanBlock + 1);
  std::size_t z = 0;
  std::int64_t highs = 0, lows = 0;
  while (z < n) {
    RawBits h, l;
    if (n - z >= kScanBlock) {
      h = bits(p + z, false);
      l = bits(p + z, true);
    } else {
      char16_t tail[kScanBlock] = {};
      std::memcpy(tail, p + z, (n - z) * sizeof(char16_t));
      h = UnitBits(tail, false);
      l = UnitBits(tail, true);
    }
    const std::uint64_t before = h.zeros == 0 ? ~0ull : (h.zeros & -h.zeros) - 1;
    highs += std::popcount(h.marks & before);
    lows += std::popcount(l.marks & before);
    surrogates.push_back((h.marks | l.marks) & before);
    if (h.zeros != 0) {
      z += static_cast<std::size_t>(std::countr_zero(h.zeros));
      break;
    }
    z += kScanBlock;
  }
  z = std::min(z, n);
  const bool lowFirst = z > 0 && IsTrailSurrogate(p[0]);
  const std::size_t total = n - z +
                            static_cast<std::size_t>(static_cast<std::int64_t>(z) - highs + lows) -
                            (lowFirst ? 1 : 0);
  UnicodeString out(total, u'\0');
  char16_t* back = out.data() + total;
  std::size_t i = 0;  // units before i are done
  for (std::size_t b = 0; b < surrogates.size() && i < z; ++b) {
    const std::size_t base = b * kScanBlock;
    for (std::uint64_t m = surrogates[b]; m != 0; m &= m - 1) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(m));
      ReverseCopy(p + i, at - i, back);
      back -= at - i;
      if (IsTrailSurrogate(p[at])) {
        if (at == 0) {
          *--back = p[0];
        } else {
          back -= 2;
          back[0] = p[at - 1];
          back[1] = p[at];
        }
      }
      i = at + 1;
    }
    const std::size_t blockEnd = std::min(base + kScanBlock, z);
    if (blockEnd > i) {
      ReverseCopy(p + i, blockEnd - i, back);
      back -= blockEnd - i;
      i = blockEnd;
    }
  }
  ReverseCopy(p + z, n - z, back);
  return out;
}

// --- Search ---------------------------------------------------------------------

const char* TuAnsiStrPos(const char* str, const char* subStr, std::uint32_t codePage) {
  if (str == nullptr || subStr == nullptr) return nullptr;
  const std::string_view hay(str);
  const std::string_view needle(subStr);
  std::size_t at = FirstOccurrence(hay, needle, 0);
  // With 65001 named, the search is byte for byte.
  if (codePage == kUtf8CodePage || at == std::string_view::npos) {
    return at == std::string_view::npos ? nullptr : str + at;
  }
  const CodePageClass cls = ClassifyCodePage(codePage == 0 ? DefaultAnsiCodePage : codePage);
  if (cls.grouping == Grouping::kSingle) return str + at;
  // Element types are judged from str's first byte on; walking forward once
  // keeps the trail test of each candidate match constant-time.
  std::size_t walked = 0;
  bool trail = false;  // whether byte `walked` is a trail
  while (at != std::string_view::npos) {
    if (cls.grouping == Grouping::kUtf8) {
      const auto b = static_cast<std::uint8_t>(hay[at]);
      trail = b >= 0x80 && b < 0xC0;
    } else {
      for (; walked < at; ++walked)
        trail = !trail && cls.lead.Contains(static_cast<std::uint8_t>(hay[walked]));
    }
    if (!trail) return str + at;
    at = FirstOccurrence(hay, needle, at + 1);
  }
  return nullptr;
}

const char16_t* TuAnsiStrPos(const char16_t* str, const char16_t* subStr) {
  if (str == nullptr || subStr == nullptr) return nullptr;
  const std::u16string_view hay(str);
  const std::size_t at = FirstOccurrence(hay, std::u16string_view(subStr), 0);
  return at == std::u16string_view::npos ? nullptr : str + at;
}

std::int32_t TuAnsiPosEx(const ByteString& subStr, const ByteString& s, std::int32_t start,
                         std::uint32_t codePage) {
  if (start < 1 || static_cast<std::size_t>(start) > s.size()) return 0;
  codePage = ResolveCodePage(subStr, codePage);
  // Both strings are zero-terminated; each search stops at its first zero.
  const char* from = s.data() + (start - 1);
  const char* found = TuAnsiStrPos(from, subStr.data(), codePage);
  return found == nullptr ? 0 : Narrow(std::int64_t{start} + (found - from));
}

std::int32_t TuAnsiPosEx(const UnicodeString& subStr, const UnicodeString& s, std::int32_t start) {
  if (start < 1 || static_cast<std::size_t>(start) > s.size()) return 0;
  const char16_t* from = s.c_str() + (start - 1);
  const char16_t* found = TuAnsiStrPos(from, subStr.c_str());
  return found == nullptr ? 0 : Narrow(std::int64_t{start} + (found - from));
}

std::int32_t TuAnsiPos(const ByteString& subStr, const ByteString& s, std::uint32_t codePage) {
  return TuAnsiPosEx(subStr, s, 1, codePage);
}

std::int32_t TuAnsiPos(const UnicodeString& subStr, const UnicodeString& s) {
  return TuAnsiPosEx(subStr, s, 1);
}
