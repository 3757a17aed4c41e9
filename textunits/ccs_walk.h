// The two walks beneath the combining-sequence routines.
//
// A sequence is made of code points, but its element positions come from the
// character walk of the index family: the sequence routines turn code point k
// into element positions through *character* k. On well-formed text without
// U+0000 the two counts name the same units. Elsewhere they drift apart: an
// unpaired surrogate is a character but no code point, a high surrogate takes
// whatever unit follows it as its second element, and U+0000 is a code point
// while the character walk stops at it. The routines' results are defined by
// that index-for-index mapping, drift included, so each call runs two forward
// cursors over the same units, one per count, and asks the character cursor
// only for ever larger numbers. That keeps every call one linear pass, where
// asking the index family for each code point would walk from the start each
// time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/unicode/char_property_tables.h"
#include "textunits/char_property_ordinals.h"
#include "textunits/surrogates.h"
#include "textunits/types.h"

namespace textunits::detail {

// A counted string: the decoder reads every unit, the character walk stops at
// the first zero unit.
struct CountedUnits {
  const char16_t* p;
  std::int32_t size;

  explicit CountedUnits(const UnicodeString& s)
      : p(s.data()), size(static_cast<std::int32_t>(s.size())) {}

  [[nodiscard]] bool Empty() const { return size == 0; }
  [[nodiscard]] bool DecodeEndsAt(std::int32_t i) const { return i >= size; }
  [[nodiscard]] bool CharWalkEndsAt(std::int32_t i) const { return i >= size || p[i] == 0; }
  [[nodiscard]] std::int32_t Length(std::int32_t /*from*/) const { return size; }
};

// Zero-terminated text, read in place: both walks end at the terminator, and
// the length is learnt only when a walk gets there. A caller steps through a
// text with TuStrNextCCS once per sequence; reading to the end on each step
// would make that loop quadratic.
struct TerminatedUnits {
  const char16_t* p;

  [[nodiscard]] bool Empty() const { return p == nullptr || p[0] == 0; }
  [[nodiscard]] bool DecodeEndsAt(std::int32_t i) const { return p[i] == 0; }
  [[nodiscard]] bool CharWalkEndsAt(std::int32_t i) const { return p[i] == 0; }
  // `from` is a position at or before the terminator; the callers pass the
  // place a walk ended, so this finds the terminator at once.
  [[nodiscard]] std::int32_t Length(std::int32_t from) const {
    while (p[from] != 0) ++from;
    return from;
  }
};

// TuCombiningType's lookup, inlined: the walks ask it for every code point
// they do not settle by a block test, and a call through the library's
// export would cost more than the two loads.
[[nodiscard]] inline bool IsBase(std::uint32_t codePoint) {
  using namespace textunits::tables;
  if (codePoint >= kCombiningTableEnd) return true;
  constexpr unsigned kWordsPerBlock = (1u << kBlockShift) / 64;
  const unsigned block = kCombiningStage1[codePoint >> kBlockShift];
  const std::uint64_t word =
      kCombiningBits[block * kWordsPerBlock + ((codePoint >> 6) & (kWordsPerBlock - 1))];
  return ((word >> (codePoint & 63)) & 1) == ctBase;
}

// Whether a base code point begins at unit i of p[0..n) as the decoder reads
// the units, looking at the unit and the one after it only: a pair begins at
// its lead, and a surrogate outside a pair begins nothing.
[[nodiscard]] inline bool BaseAt(const char16_t* p, std::size_t i, std::size_t n) {
  const char16_t u = p[i];
  if (!IsSurrogate(u)) return IsBase(u);
  return IsLeadSurrogate(u) && i + 1 < n && IsTrailSurrogate(p[i + 1]) &&
         IsBase(CombineSurrogates(u, p[i + 1]));
}

// The code points of the text in order, as UTF16ToUTF32 decodes them: a pair
// is one code point, an unpaired surrogate none, U+0000 an ordinary one.
template <class Units>
class CodePointWalk {
 public:
  // `from` is 0, or a unit where the decoder and the character walk stand
  // together (see CharWalk).
  explicit CodePointWalk(Units units, std::int32_t from = 0) : u_(units), pos_(from) {}

  // Moves to the next code point and tells whether it begins a sequence;
  // false once the text is used up.
  bool Next(bool& base) {
    while (!u_.DecodeEndsAt(pos_)) {
      const char16_t unit = u_.p[pos_];
      if (!IsSurrogate(unit)) {
        ++pos_;
        base = IsBase(unit);
        return true;
      }
      if (IsLeadSurrogate(unit) && !u_.DecodeEndsAt(pos_ + 1) && IsTrailSurrogate(u_.p[pos_ + 1])) {
        base = IsBase(CombineSurrogates(unit, u_.p[pos_ + 1]));
        pos_ += 2;
        return true;
      }
      ++pos_;
    }
    return false;
  }

  // 0-based unit after the code point last returned; the end of the text
  // once Next has said false.
  [[nodiscard]] std::int32_t Position() const { return pos_; }

 private:
  Units u_;
  std::int32_t pos_ = 0;
};

// The index family's character walk, numbered from 1. Every question names a
// character number no smaller than the one before, so the cursor only moves
// forward.
template <class Units>
class CharWalk {
 public:
  // Starting at unit `from` numbers the characters from there; the walk is
  // the same as from the start when both walks reach `from` together, with
  // character and code point k at the same units before it.
  explicit CharWalk(Units units, std::int32_t from = 0) : u_(units), pos_(from), start_(from) {}

  // First element (1-based) of character k, or 0 when the walk ends first.
  // Requires k >= 1 and k at least the number asked before.
  std::int32_t Start(std::int32_t k) {
    while (number_ < k)
      if (!Advance()) return 0;
    return start_ + 1;
  }

  // What the index family's element length of k characters gives: the last
  // element of character k when another character follows it, else the
  // text's length (also past the walk's end, U+0000 and what follows it
  // included). k >= 0, and k + 1 at least the number asked before.
  std::int32_t LastOf(std::int32_t k) {
    const std::int32_t next = Start(k + 1);
    return next != 0 ? next - 1 : u_.Length(pos_);
  }

  // Number of the character holding element e (1-based), or 0 when none
  // does. Asked of a fresh cursor only.
  std::int32_t Holding(std::int32_t e) {
    if (e < 1) return 0;
    while (Advance())
      if (pos_ >= e) return number_;
    return 0;
  }

 private:
  bool Advance() {
    if (u_.CharWalkEndsAt(pos_)) return false;
    start_ = pos_;
    // A high surrogate takes the next unit, whatever it is, unless the walk
    // ends there; then it is the last character, of one element.
    pos_ += IsLeadSurrogate(u_.p[pos_]) && !u_.CharWalkEndsAt(pos_ + 1) ? 2 : 1;
    ++number_;
    return true;
  }

  Units u_;
  std::int32_t pos_ = 0;     // 0-based unit after the current character
  std::int32_t start_ = 0;   // 0-based first unit of the current character
  std::int32_t number_ = 0;  // characters walked so far
};

// A 64-bit sum cut to the 32 bits of a position field, as 32-bit arithmetic
// would have left it.
[[nodiscard]] constexpr std::int32_t Wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The element range of sequences index .. index + count - 1. The sum that
// names the last sequence wanted is formed in 64 bits: a count such as
// INT32_MAX, "to the end", must not wrap round to a position before index.
template <class Units>
TElementIndexCount SequenceRange(Units units, std::int32_t index, std::int32_t count) {
  const std::int64_t lastWanted = std::int64_t{index} + count - 1;
  if (units.Empty()) return {index, Wrap32(lastWanted), count};

  CodePointWalk<Units> points(units);
  CharWalk<Units> chars(units);
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t k = 0;
  std::int64_t sequence = 0;
  bool base = false;
  while (points.Next(base)) {
    ++k;
    sequence += base;
    if (sequence == index && first == 0) first = chars.Start(k);
    if (sequence == lastWanted && first > 0) {
      // Moves on with every code point of the last sequence wanted, its
      // combining ones included.
      last = chars.LastOf(k);
      continue;
    }
    if (sequence > lastWanted) break;
  }
  // A range running past the last sequence is closed at the text's end.
  if (last == 0 && sequence - index < count) last = units.Length(points.Position());
  return {first, last, last - first + 1};
}

// Base code points in p[0..n), U+0000 included: the number of sequences.
std::int32_t CountBaseCodePoints(const char16_t* p, std::size_t n);

// First element of sequence `index`: the character of the first code point at
// which the running sequence number equals index, whether that code point is
// a base one or not (so 0 reaches a leading combining run).
std::int32_t SequenceStart(const UnicodeString& s, std::int64_t index);

}  // namespace textunits::detail
