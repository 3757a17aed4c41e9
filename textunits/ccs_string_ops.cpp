// String operations by combining character sequences. They cut on the element
// ranges that the sequence lookups give, taking at most what the text holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "textunits/ccs.h"
#include "textunits/ccs_walk.h"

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
// and so does every later one: the walk stops there.
template <class Visit>
void ForEachSequenceRange(const UnicodeString& s, Visit visit) {
  const CountedUnits units(s);
  if (units.Empty()) return;
  CodePointWalk<CountedUnits> points(units);
  CharWalk<CountedUnits> chars(units);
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
  // Sized first, then filled from the back as the sequences come in text
  // order; the leading combining run is part of no sequence and is left out.
  std::size_t total = 0;
  ForEachSequenceRange(s, [&](std::int32_t first, std::int32_t last) {
    total += static_cast<std::size_t>(last - first + 1);
  });
  UnicodeString out(total, u'\0');
  std::size_t end = total;
  ForEachSequenceRange(s, [&](std::int32_t first, std::int32_t last) {
    const auto length = static_cast<std::size_t>(last - first + 1);
    end -= length;
    std::copy_n(s.data() + (first - 1), length, out.data() + end);
  });
  return out;
}
