// String operations by combining character sequences. They cut on the element
// ranges that the sequence lookups give, taking at most what the text holds;
// the reverse takes the synced part of the text by blocks (see below).
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/simd_level.h"
#include "textunits/ccs.h"
#include "textunits/ccs_screen.h"
#include "textunits/ccs_walk.h"
#include "textunits/surrogates.h"

using namespace textunits::detail;

namespace {

// The part of a range that lies inside a text of `size` units, as 0-based
// offset and length; length 0 when the range names nothing.
struct Cut {
  std::size_t offset = 0;
  std::size_t length = 0;
};

Cut CutOf(const TElementIndexCount& r, std::size_t size) {
  if (r.Index <= 0 || r.Count <= 0) return {};
  const auto offset = static_cast<std::size_t>(r.Index) - 1;
  if (offset >= size) return {};
  return {offset, std::min(static_cast<std::size_t>(r.Count), size - offset)};
}

// Calls visit(first, last) with the element range (1-based, inclusive) that
// copying sequence j alone gives, for j = 1, 2, ... in order. Such a range
// runs from the character of the sequence's base code point to the element
// before the character of the next base code point, or to the end of the
// text. A sequence whose base code point has no character copies as nothing,
// and so does every later one: the walk stops there. The walk starts at unit
// `from`, 0 or a unit where both walks stand together (see CharWalk).
template <class Visit>
void ForEachSequenceRange(const UnicodeString& s, std::int32_t from, Visit visit) {
  const CountedUnits units(s);
  if (units.Empty()) return;
  CodePointWalk<CountedUnits> points(units, from);
  CharWalk<CountedUnits> chars(units, from);
  std::int32_t k = 0;
  std::int32_t first = 0;
  bool base = false;
  while (points.Next(base)) {
    ++k;
    if (!base) continue;
    if (first > 0) visit(first, chars.LastOf(k - 1));
    first = chars.Start(k);
    if (first == 0) return;
  }
  if (first > 0) visit(first, chars.LastOf(k));
}

// The sequences from unit `from` on, reversed, into a new string with
// `room` more units after them. Sized first, then filled from the back as
// the sequences come in text order.
UnicodeString ReverseByWalk(const UnicodeString& s, std::int32_t from, std::size_t room) {
  std::size_t total = 0;
  ForEachSequenceRange(s, from, [&](std::int32_t first, std::int32_t last) {
    total += static_cast<std::size_t>(last - first + 1);
  });
  UnicodeString out(total + room, u'\0');
  std::size_t end = total;
  ForEachSequenceRange(s, from, [&](std::int32_t first, std::int32_t last) {
    const auto length = static_cast<std::size_t>(last - first + 1);
    end -= length;
    std::copy_n(s.data() + (first - 1), length, out.data() + end);
  });
  return out;
}

// Units from i on up to the first U+0000 or surrogate, or n.
template <class Screen>
[[nodiscard]] __attribute__((always_inline)) inline std::size_t NextZeroOrSurrogate(
    const char16_t* p, std::size_t i, std::size_t n) {
  for (; i + kCCSBlock <= n; i += kCCSBlock) {
    const std::uint32_t m = Screen::ZeroOrSurrogate(p + i);
    if (m != 0) return i + static_cast<std::size_t>(std::countr_zero(m));
  }
  while (i < n && p[i] != 0 && !IsSurrogate(p[i])) ++i;
  return i;
}

// Length of the prefix in which character k and code point k are the same
// units: it ends at the first U+0000 (the character walk stops there, the
// decoder goes on) or the first surrogate outside a pair (a character but no
// code point). The two never meet again after that, so the prefix is all the
// fast path can take.
template <class Screen>
[[nodiscard]] __attribute__((always_inline)) inline std::size_t SyncedLength(const char16_t* p,
                                                                           std::size_t n) {
  std::size_t i = 0;
  for (;;) {
    i = NextZeroOrSurrogate<Screen>(p, i, n);
    if (i == n || !IsLeadSurrogate(p[i]) || i + 1 == n || !IsTrailSurrogate(p[i + 1])) return i;
    i += 2;
  }
}

// What SettleBlock returns when the units are not what the caller took them
// for.
constexpr std::size_t kNotSynced = ~std::size_t{0};

// Places the sequences that the open units of the block p[x .. x + length)
// make longer than one unit; the block has been reversed unit by unit into
// dst already (see ReverseBlocks). Returns where the next block starts: the
// block's end, or past it when a sequence ran on (it was copied whole, so
// its units must not be reversed over again); kNotSynced at U+0000 or a
// surrogate outside a pair.
[[nodiscard]] __attribute__((always_inline)) inline std::size_t SettleBlock(
    const char16_t* p, std::size_t x, std::size_t length, CCSMasks m, std::size_t h,
    char16_t* dst) {
  const std::uint32_t inBlock =
      length == kCCSBlock ? ~std::uint32_t{0} : (std::uint32_t{1} << length) - 1;
  const std::uint32_t base = ~m.open & inBlock;
  // The common case, a kana and its voiced mark: a mark between two units of
  // the block that are surely bases makes a sequence of two, which takes two
  // stores.
  const std::uint32_t pairedMarks = m.combining & (base << 1) & (base >> 1);
  for (std::uint32_t marks = pairedMarks; marks != 0; marks &= marks - 1) {
    const std::size_t y = x + static_cast<std::size_t>(std::countr_zero(marks));
    std::memcpy(dst + (h - y - 1), p + y - 1, 2 * sizeof(char16_t));
  }
  // Everything else open goes by the table; the masks answer for the
  // block's own units.
  const auto baseAt = [&](std::size_t i) {
    if (i - x < length) {
      const std::uint32_t bit = std::uint32_t{1} << (i - x);
      if ((base & bit) != 0) return true;
      if ((m.combining & bit) != 0) return false;
    }
    return BaseAt(p, i, h);
  };
  // Code point units at i; 0 for U+0000 and a surrogate outside a pair.
  const auto units = [&](std::size_t i) -> std::size_t {
    const char16_t u = p[i];
    if (!IsSurrogate(u)) return u != 0 ? 1 : 0;
    return IsLeadSurrogate(u) && i + 1 < h && IsTrailSurrogate(p[i + 1]) ? 2 : 0;
  };
  // Units before `placed` stand in their sequence's place already.
  std::size_t placed = x;
  for (std::uint32_t open = m.open & ~pairedMarks; open != 0; open &= open - 1) {
    const std::size_t y = x + static_cast<std::size_t>(std::countr_zero(open));
    if (y < placed) continue;
    if (units(y) == 0) return kNotSynced;
    // Walking back ends at a base code point by a or sooner: a begins a
    // sequence, and every pair before y was seen whole.
    std::size_t start = y;
    while (!baseAt(start)) start -= IsTrailSurrogate(p[start - 1]) ? 2 : 1;
    std::size_t end = y + units(y);
    while (end < h) {
      const std::size_t step = units(end);
      if (step == 0) return kNotSynced;
      if (baseAt(end)) break;
      end += step;
    }
    if (end - start > 1) std::copy_n(p + start, end - start, dst + (h - end));
    placed = end;
  }
  return std::max(x + length, placed);
}

// Writes the sequences of p[a..h) in reverse order to dst[0 .. h - a), where
// a and h begin sequences and the units between them, read as code points,
// give the characters too: a sequence runs from one base code point to the
// next, and unit x of the sequence [s, e) goes to dst[h - e + (x - s)].
// Each block is first reversed unit by unit, which places every sequence of
// one unit; a longer one lands on its own units backwards and is copied over
// them forwards. Only units the screen leaves open can make a sequence
// longer than one unit, and most blocks have none.
//
// Returns false, leaving dst unfinished, at U+0000 or a surrogate outside a
// pair: the units did not hold what the caller took them for.
template <class Screen>
[[nodiscard]] __attribute__((always_inline)) inline bool ReverseBlocks(const char16_t* p,
                                                                      std::size_t a, std::size_t h,
                                                                      char16_t* dst) {
  const Screen screen{};
  std::size_t x = a;
  while (h - x >= kCCSBlock) {
    const CCSMasks m = screen.Masks(p + x);
    Screen::ReverseBlock(p + x, dst + (h - x));
    if (m.open == 0) [[likely]] {
      x += kCCSBlock;
      continue;
    }
    x = SettleBlock(p, x, kCCSBlock, m, h, dst);
    if (x == kNotSynced) return false;
  }
  if (x == h) return true;
  const std::size_t length = h - x;
  PlainCCSScreen::ReverseBlock(p + x, dst + (h - x), length);
  return SettleBlock(p, x, length, PlainCCSScreen::Masks(p + x, length), h, dst) != kNotSynced;
}

// First unit in p[0..n) at which a base code point begins, stepping by code
// points; n when there is none or a surrogate outside a pair comes first.
[[nodiscard]] inline std::size_t FirstBase(const char16_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && !BaseAt(p, i, n)) {
    if (!IsSurrogate(p[i])) {
      ++i;
    } else if (IsLeadSurrogate(p[i]) && i + 1 < n && IsTrailSurrogate(p[i + 1])) {
      i += 2;
    } else {
      return n;
    }
  }
  return i;
}

// The reverse goes by blocks over the part of the text where character k
// and code point k are the same units, from its first base code point a to
// its last one h; from h on, the two walks give the ranges, as the
// definition has it, drift and all. Text without U+0000 and lone surrogates
// is that part whole, and its last sequence ends the text: the blocks are
// tried on that guess first, and the parts are measured only when the guess
// fails.
template <class Screen>
[[nodiscard]] __attribute__((always_inline)) inline UnicodeString ReverseSequences(
    const UnicodeString& s) {
  const char16_t* p = s.data();
  const std::size_t n = s.size();
  {
    const std::size_t a = FirstBase(p, n);
    if (a < n) {
      UnicodeString out(n - a, u'\0');
      if (ReverseBlocks<Screen>(p, a, n, out.data())) return out;
    }
  }
  const std::size_t synced = SyncedLength<Screen>(p, n);
  // No pair straddles `synced`, so stepping by code points lands on it.
  const std::size_t a = FirstBase(p, synced);
  if (a >= synced) return ReverseByWalk(s, 0, 0);
  std::size_t h = synced;
  do {
    h -= IsTrailSurrogate(p[h - 1]) ? 2 : 1;
  } while (!BaseAt(p, h, n));
  UnicodeString out = ReverseByWalk(s, static_cast<std::int32_t>(h), h - a);
  // The blocks see no U+0000 and no lone surrogate here.
  [[maybe_unused]] const bool whole =
      ReverseBlocks<Screen>(p, a, h, out.data() + (out.size() - (h - a)));
  return out;
}

#if defined(QUORNEL_X86_WIDE_PATHS)
TU_TARGET_AVX2 __attribute__((flatten)) UnicodeString ReverseSequencesAvx2(const UnicodeString& s) {
  return ReverseSequences<Avx2CCSScreen>(s);
}
#endif

}  // namespace

UnicodeString TuCopyC(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  const Cut cut = CutOf(SequenceRange(CountedUnits(s), index, count), s.size());
  return s.substr(cut.offset, cut.length);
}

void TuDeleteC(UnicodeString& s, std::int32_t index, std::int32_t count) {
  const Cut cut = CutOf(SequenceRange(CountedUnits(s), index, count), s.size());
  if (cut.length != 0) s.erase(cut.offset, cut.length);
}

void TuInsertC(const UnicodeString& source, UnicodeString& s, std::int32_t index) {
  if (&source == &s) {
    const UnicodeString copy = source;
    TuInsertC(copy, s, index);
    return;
  }
  const std::int32_t p = SequenceStart(s, index);
  if (p > 0)
    s.insert(static_cast<std::size_t>(p) - 1, source);
  else
    s.append(source);
}

UnicodeString TuLeftStrC(const UnicodeString& s, std::int32_t count) {
  return TuCopyC(s, 1, count);
}

UnicodeString TuMidStrC(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  return TuCopyC(s, index, count);
}

UnicodeString TuRightStrC(const UnicodeString& s, std::int32_t count) {
  const std::int32_t n = TuLengthC(s);
  const std::int64_t from = std::int64_t{n} - count + 1;
  if (from <= 0) return s;
  // A start past the last sequence copies nothing; said here so that a very
  // negative count cannot push the start beyond 32 bits.
  if (from > n) return {};
  return TuCopyC(s, static_cast<std::int32_t>(from), count);
}

UnicodeString TuReverseStringC(const UnicodeString& s) {
#if defined(QUORNEL_X86_WIDE_PATHS)
  return UsesAvx2Screen() ? ReverseSequencesAvx2(s) : ReverseSequences<Sse2CCSScreen>(s);
#elif defined(__SSE2__)
  return ReverseSequences<Sse2CCSScreen>(s);
#else
  return ReverseSequences<PlainCCSScreen>(s);
#endif
}
