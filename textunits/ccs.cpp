// Combining character sequences: positions, lengths and counts. Each routine
// is one forward pass over the units (see ccs_walk.h for why two cursors run
// in it); none decodes the text into code points first. Counting needs only
// the code points, and runs a block test instead (ccs_screen.h).
#include "textunits/ccs.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/simd_level.h"
#include "textunits/ccs_screen.h"
#include "textunits/ccs_walk.h"
#include "textunits/unit_screen.h"

using namespace textunits::detail;

namespace {

// Counting needs no character walk: every unit tells by itself (and by the
// unit after it, for a lead) whether a base code point begins there, so the
// count is the screen's surely-base units plus a lookup for each unit it
// leaves open and cannot call combining.
template <class Screen>
[[nodiscard]] __attribute__((always_inline)) inline std::size_t CountBases(const char16_t* p,
                                                                           std::size_t n) {
  const Screen screen{};
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + kCCSBlock <= n; i += kCCSBlock) {
    const CCSMasks m = screen.Masks(p + i);
    count += kCCSBlock - static_cast<std::size_t>(std::popcount(m.open));
    for (std::uint32_t rest = m.open & ~m.combining; rest != 0; rest &= rest - 1)
      count += BaseAt(p, i + static_cast<std::size_t>(std::countr_zero(rest)), n);
  }
  for (; i < n; ++i) count += BaseAt(p, i, n);
  return count;
}

#if defined(QUORNEL_X86_WIDE_PATHS)
TU_TARGET_AVX2 __attribute__((flatten)) std::size_t CountBasesAvx2(const char16_t* p,
                                                                   std::size_t n) {
  return CountBases<Avx2CCSScreen>(p, n);
}
#endif

}  // namespace

namespace textunits::detail {

std::int32_t CountBaseCodePoints(const char16_t* p, std::size_t n) {
#if defined(QUORNEL_X86_WIDE_PATHS)
  const std::size_t count = UsesAvx2Screen() ? CountBasesAvx2(p, n) : CountBases<Sse2CCSScreen>(p, n);
#elif defined(__SSE2__)
  const std::size_t count = CountBases<Sse2CCSScreen>(p, n);
#else
  const std::size_t count = CountBases<PlainCCSScreen>(p, n);
#endif
  return static_cast<std::int32_t>(count);
}

std::int32_t SequenceStart(const UnicodeString& s, std::int64_t index) {
  const CountedUnits units(s);
  if (units.Empty() || index < 0) return 0;
  CodePointWalk<CountedUnits> points(units);
  CharWalk<CountedUnits> chars(units);
  std::int32_t k = 0;
  std::int64_t sequence = 0;
  bool base = false;
  while (points.Next(base)) {
    ++k;
    sequence += base;
    if (sequence == index) return chars.Start(k);
    if (sequence > index) return 0;  // the running number never comes back down
  }
  return 0;
}

}  // namespace textunits::detail

namespace {

// Where element e leads: `Character` is the number of the character holding
// it (0 for none) and `Sequence` the running sequence number after that many
// code points. `Reached` is false when there is no such character or the text
// has fewer code points than its number; the walk then stands at the end of
// the code points, or has not begun.
struct ElementPlace {
  std::int32_t character = 0;
  std::int32_t sequence = 0;
  bool reached = false;
};

ElementPlace Locate(CharWalk<CountedUnits>& chars, CodePointWalk<CountedUnits>& points,
                    std::int32_t e) {
  ElementPlace place;
  place.character = chars.Holding(e);
  if (place.character == 0) return place;
  bool base = false;
  for (std::int32_t k = 0; k < place.character; ++k) {
    if (!points.Next(base)) return place;
    place.sequence += base;
  }
  place.reached = true;
  return place;
}

}  // namespace

TElementIndexCount TuCCSToElementIndexCount(const UnicodeString& s, std::int32_t index,
                                            std::int32_t count) {
  return SequenceRange(CountedUnits(s), index, count);
}

std::int32_t TuCCSToElementIndex(const UnicodeString& s, std::int32_t index) {
  return SequenceStart(s, index);
}

std::int32_t TuCCSToElementLen(const UnicodeString& s, std::int32_t index) {
  // One before the start of the next sequence; the text's length when that
  // start is missing or lies before the sequence asked about.
  const std::int32_t r = SequenceStart(s, std::int64_t{index} + 1) - 1;
  return index <= r ? r : static_cast<std::int32_t>(s.size());
}

std::int32_t TuElementToCCSIndex(const UnicodeString& s, std::int32_t index) {
  const CountedUnits units(s);
  if (units.Empty()) return 0;
  CharWalk<CountedUnits> chars(units);
  CodePointWalk<CountedUnits> points(units);
  const ElementPlace place = Locate(chars, points, index);
  return place.reached ? place.sequence : 0;
}

std::int32_t TuElementToCCSLen(const UnicodeString& s, std::int32_t index) {
  const CountedUnits units(s);
  if (units.Empty()) return 0;
  CharWalk<CountedUnits> chars(units);
  CodePointWalk<CountedUnits> points(units);
  const ElementPlace place = Locate(chars, points, index);
  if (place.reached && place.sequence != 0) return place.sequence;
  // No sequence holds the element: the number of sequences, counted on from
  // where the search stopped.
  std::int32_t n = place.sequence;
  bool base = false;
  while (points.Next(base)) n += base;
  return n;
}

std::int32_t TuNextCCSIndex(const UnicodeString& s, std::int32_t index) {
  const CountedUnits units(s);
  if (units.Empty()) return 1;
  CharWalk<CountedUnits> chars(units);
  CodePointWalk<CountedUnits> points(units);
  const ElementPlace place = Locate(chars, points, index);
  // The answer is the start of the sequence after the element's one (after
  // the leading run that is sequence 1), or one past the end when there is
  // none. Its base code point comes after the element's code point, so both
  // cursors go on from where they stand.
  std::int32_t next = 0;
  if (place.reached) {
    std::int32_t k = place.character;
    bool base = false;
    while (points.Next(base)) {
      ++k;
      if (base) {
        next = chars.Start(k);
        break;
      }
    }
  } else {
    // No sequence holds the element: the start of sequence 1, which the
    // cursors may have passed already.
    next = SequenceStart(s, 1);
  }
  return next > 0 ? next : units.size + 1;
}

std::int32_t TuCCSLength(const UnicodeString& s, std::int32_t index) {
  const TElementIndexCount r = SequenceRange(CountedUnits(s), index, 1);
  return r.Index != 0 ? r.Count : 1;
}

std::int32_t TuLengthC(const UnicodeString& s) { return CountBaseCodePoints(s.data(), s.size()); }

std::int32_t TuStrCCSLength(const char16_t* p) {
  const TElementIndexCount r = SequenceRange(TerminatedUnits{p}, 1, 1);
  return r.Index != 0 ? r.Count : 1;
}

// The text ends at its first zero unit, so the counted walk over the units
// before it gives the same number.
std::int32_t TuStrLenC(const char16_t* p) {
  if (p == nullptr) return 0;
  return CountBaseCodePoints(p, std::char_traits<char16_t>::length(p));
}

const char16_t* TuStrNextCCS(const char16_t* p) {
  // Advancing a null pointer has no meaning; it stays null, as TuStrNextChar
  // leaves it.
  if (p == nullptr) return nullptr;
  return p + TuStrCCSLength(p);
}
