/*
 * Numbers the combining sequences of UTF-16 text by a running count of base code points: code
 * point k belongs to the sequence numbered by the count of bases among code points 1..k, so code
 * points before the first base carry number 0. Every routine decodes the text anew through
 * CodePoints, and it turns code point positions into element positions with the character
 * routines. TuCCSToElementIndexCount is the core; copy, delete, left, mid, right and reverse take
 * their element range from it. Insertion and the length routines use TuCCSToElementIndex,
 * TuElementToCCSIndex and TuLengthC instead. The pointer routines first copy the terminated text
 * into a string.
 */
#include "textunits/support/ccs_reference.h"

#include <cstddef>
#include <limits>

#include "textunits/char_properties.h"
#include "textunits/element_index.h"
#include "textunits/utf16.h"

namespace reference {
namespace {

std::int32_t LengthOf(const UnicodeString& s) { return static_cast<std::int32_t>(s.size()); }

// The code points a[1] .. a[n]: the decoded array without its terminator.
struct CodePoints {
  UCS4String a;
  explicit CodePoints(const UnicodeString& s) : a(::UTF16ToUTF32(s)) {}
  // The decode holds a terminator in its last slot, so n is one less than the array size, or 0 for
  // an empty decode.
  [[nodiscard]] std::int32_t n() const {
    return a.empty() ? 0 : static_cast<std::int32_t>(a.size()) - 1;
  }
  [[nodiscard]] bool IsBase(std::int32_t k) const {
    // k is 1-based and must lie in 1..n, so the terminator is never asked about.
    return ::TuCombiningType(a[static_cast<std::size_t>(k) - 1]) == ctBase;
  }
};

// Running sequence number after code point k (0 <= k <= n).
std::int32_t RunningNumber(const CodePoints& points, std::int32_t k) {
  // The result is 0 when code points 1..k hold no base, as in a text that opens with combining
  // marks.
  std::int32_t b = 0;
  for (std::int32_t j = 1; j <= k; ++j)
    if (points.IsBase(j)) ++b;
  return b;
}

// `count` elements of s from element `index` on, stopping at the end of s.
UnicodeString Elements(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  UnicodeString out;
  // The bound is kept in 64 bits so that index + count cannot wrap; callers pass an index of at
  // least 1.
  for (std::int64_t e = index; e < std::int64_t{index} + count && e <= LengthOf(s); ++e)
    out.push_back(s[static_cast<std::size_t>(e) - 1]);
  return out;
}

UnicodeString TextAt(const char16_t* p) {
  UnicodeString text;
  // A null pointer gives an empty text.
  if (p != nullptr)
    while (p[text.size()] != 0) text.push_back(p[text.size()]);
  return text;
}

}  // namespace

// i + m - 1 is formed in 64 bits, as the library does, so that a count meant
// as "to the end" (INT32_MAX) does not wrap round.
TElementIndexCount TuCCSToElementIndexCount(const UnicodeString& s, std::int32_t index,
                                            std::int32_t count) {
  const std::int64_t last = std::int64_t{index} + count - 1;
  // An empty string gets this triple back unchanged, with LastIndex cut to its low 32 bits.
  TElementIndexCount r{index, static_cast<std::int32_t>(static_cast<std::uint32_t>(last)), count};
  if (s.empty()) return r;
  r = {0, 0, 0};
  const CodePoints points(s);
  std::int64_t b = 0;
  // Take bases at code points 1 and 3 with a combining mark at 2, and ask for index 1, count 1
  // (last 1). At k=1, b becomes 1 and sets Index and LastIndex; at k=2, b stays 1 and LastIndex
  // moves to the mark's end; at k=3, b becomes 2, exceeds last and stops the loop. Index 0 is
  // found only when code point 1 is not a base.
  for (std::int32_t k = 1; k <= points.n(); ++k) {
    if (points.IsBase(k)) ++b;
    if (b == index && r.Index == 0) r.Index = ::TuCharToElementIndex(s, k);
    // The Index test keeps LastIndex unset until the start is found. The continue lets later marks
    // of the last sequence extend it.
    if (b == last && r.Index > 0) {
      r.LastIndex = ::TuCharToElementLen(s, k);
      continue;
    }
    if (b > last) break;
  }
  // When the text ends before the last sequence is reached, the range runs to the last element. If
  // index itself was never found, Index stays 0, which callers read as nothing to do.
  if (r.LastIndex == 0 && b - index < count) r.LastIndex = LengthOf(s);
  r.Count = r.LastIndex - r.Index + 1;
  return r;
}

std::int32_t TuCCSToElementIndex(const UnicodeString& s, std::int32_t index) {
  if (s.empty()) return 0;
  const CodePoints points(s);
  std::int32_t b = 0;
  for (std::int32_t k = 1; k <= points.n(); ++k) {
    if (points.IsBase(k)) ++b;
    // Returns the element of the base that opens sequence index, or for index 0 the first code
    // point when it is not a base. Returns 0 when no code point carries that number.
    if (b == index) return ::TuCharToElementIndex(s, k);
  }
  return 0;
}

std::int32_t TuCCSToElementLen(const UnicodeString& s, std::int32_t index) {
  // i + 1 past INT32_MAX names no sequence, like any position above N.
  const std::int32_t next = index == std::numeric_limits<std::int32_t>::max()
                                ? 0
                                : reference::TuCCSToElementIndex(s, index + 1);
  // With no next sequence, next is 0 and r is -1, so the length of s is returned.
  const std::int32_t r = next - 1;
  return index <= r ? r : LengthOf(s);
}

std::int32_t TuElementToCCSIndex(const UnicodeString& s, std::int32_t index) {
  if (s.empty()) return 0;
  const CodePoints points(s);
  const std::int32_t k = ::TuElementToCharIndex(s, index);
  // A position outside the code points gives 0, as does an element in the leading combining run.
  return 1 <= k && k <= points.n() ? RunningNumber(points, k) : 0;
}

std::int32_t TuElementToCCSLen(const UnicodeString& s, std::int32_t index) {
  const std::int32_t i = reference::TuElementToCCSIndex(s, index);
  // 0 stands for the end, so the total number of sequences is returned.
  return i != 0 ? i : reference::TuLengthC(s);
}

std::int32_t TuNextCCSIndex(const UnicodeString& s, std::int32_t index) {
  // Returns the element just past the end of the sequence that holds element index.
  return reference::TuCCSToElementLen(s, reference::TuElementToCCSIndex(s, index)) + 1;
}

std::int32_t TuCCSLength(const UnicodeString& s, std::int32_t index) {
  const TElementIndexCount r = reference::TuCCSToElementIndexCount(s, index, 1);
  // A sequence that does not exist counts as one element.
  return r.Index != 0 ? r.Count : 1;
}

std::int32_t TuLengthC(const UnicodeString& s) {
  if (s.empty()) return 0;
  const CodePoints points(s);
  // Counts bases over all code points, so a leading combining run adds no sequence.
  return RunningNumber(points, points.n());
}

UnicodeString TuCopyC(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  const TElementIndexCount r = reference::TuCCSToElementIndexCount(s, index, count);
  if (r.Index <= 0) return {};
  return Elements(s, r.Index, r.Count);
}

void TuDeleteC(UnicodeString& s, std::int32_t index, std::int32_t count) {
  const TElementIndexCount r = reference::TuCCSToElementIndexCount(s, index, count);
  if (r.Index <= 0) return;
  UnicodeString kept;
  // The sum is taken in 64 bits so that Index + Count cannot wrap.
  for (std::int32_t e = 1; e <= LengthOf(s); ++e)
    if (e < r.Index || std::int64_t{e} >= std::int64_t{r.Index} + r.Count)
      kept.push_back(s[static_cast<std::size_t>(e) - 1]);
  s = kept;
}

void TuInsertC(const UnicodeString& source, UnicodeString& s, std::int32_t index) {
  const UnicodeString what = source;  // source may be s itself
  // Inserts before the first element of sequence index; when index names no sequence, the text is
  // appended.
  const std::int32_t p = reference::TuCCSToElementIndex(s, index);
  if (p > 0)
    s = s.substr(0, static_cast<std::size_t>(p) - 1) + what +
        s.substr(static_cast<std::size_t>(p) - 1);
  else
    s += what;
}

UnicodeString TuLeftStrC(const UnicodeString& s, std::int32_t count) {
  return reference::TuCopyC(s, 1, count);
}

UnicodeString TuMidStrC(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  return reference::TuCopyC(s, index, count);
}

UnicodeString TuRightStrC(const UnicodeString& s, std::int32_t count) {
  const std::int64_t t = std::int64_t{reference::TuLengthC(s)} - count + 1;
  // A count reaching past the sequence count returns the whole string: for N = 3 and count 4, t is
  // 0.
  if (t <= 0) return s;
  // Any start above N copies nothing; held to 32 bits for the call.
  const std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return reference::TuCopyC(s, static_cast<std::int32_t>(t < kMax ? t : kMax), count);
}

UnicodeString TuReverseStringC(const UnicodeString& s) {
  UnicodeString out;
  // Copies from the last sequence to the first, so the leading combining run, sequence 0, is never
  // copied.
  for (std::int32_t j = reference::TuLengthC(s); j >= 1; --j) out += reference::TuCopyC(s, j, 1);
  return out;
}

// An empty or null text gives 1, since the empty-string triple has Index 1 and Count 1.
std::int32_t TuStrCCSLength(const char16_t* p) { return reference::TuCCSLength(TextAt(p), 1); }

std::int32_t TuStrLenC(const char16_t* p) { return reference::TuLengthC(TextAt(p)); }

// A null pointer stays null: advancing it would be undefined.
const char16_t* TuStrNextCCS(const char16_t* p) {
  if (p == nullptr) return nullptr;
  return p + reference::TuStrCCSLength(p);
}

}  // namespace reference
