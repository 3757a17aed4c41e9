// The index family's walks, shared with the string operations and the
// width routines.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "textunits/char_scan.h"
#include "textunits/code_page_class.h"
#include "textunits/element_walk.h"
#include "textunits/surrogates.h"
#include "textunits/types.h"
#include "textunits/unit_screen.h"

namespace textunits::detail {

// A byte string in a resolved code page. Not copyable: the walk points into
// the class it holds.
struct ByteText {
  CodePageClass cls;
  Walk<char> walk;

  ByteText(const char* p, std::size_t n, std::uint32_t codePage)
      : cls(ClassifyCodePage(codePage)), walk{p, n, cls.grouping, &cls.lead} {}
  ByteText(const ByteText&) = delete;
  ByteText& operator=(const ByteText&) = delete;

  [[nodiscard]] bool Single() const { return cls.grouping == Grouping::kSingle; }
};

[[nodiscard]] inline Walk<char16_t> Utf16Walk(const std::u16string& s) {
  return {s.data(), s.size(), Grouping::kPairs, nullptr};
}

// Elements before the first zero element.
[[nodiscard]] inline std::size_t ZeroTerminatedLength(const char* p, std::size_t n) {
  const void* zero = n == 0 ? nullptr : std::memchr(p, 0, n);
  return zero == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(zero) - p);
}
[[nodiscard]] inline std::size_t ZeroTerminatedLength(const char16_t* p, std::size_t n) {
  std::size_t k = 0;
  while (k < n && p[k] != 0) ++k;
  return k;
}


template <typename Unit>
std::int32_t CharToElementIndex(const Walk<Unit>& w, std::int64_t index) {
  if (index < 1) return 0;
  CharCursor<Unit> cursor = w.Cursor();
  return cursor.Seek(index) ? Narrow(static_cast<std::int64_t>(cursor.Start()) + 1) : 0;
}

// The walk takes characters 1, 2, … and stops after the range's last
// character, or at Index + Count (one past it) when that one has no last
// element; only the characters at Index and at the range's end matter, so
// the cursor jumps between those two.
template <typename Unit>
TElementIndexCount CharToElementIndexCount(const Walk<Unit>& w, std::int64_t index,
                                           std::int64_t count) {
  const std::int64_t last = index + count - 1;
  const std::int64_t limit = last + 1;
  std::int64_t first = 0;
  std::int64_t lastIndex = 0;
  std::int64_t walked = 0;  // characters the walk took
  if (limit >= 1) {
    CharCursor<Unit> cursor = w.Cursor();
    std::int64_t events[2] = {std::min(index, last), std::max(index, last)};
    const int eventCount = events[0] == events[1] ? 1 : 2;
    bool ended = false;
    bool closed = false;
    for (int e = 0; e < eventCount && !ended && !closed; ++e) {
      const std::int64_t k = events[e];
      if (k < 1 || k > limit) continue;
      if (!cursor.Seek(k)) {
        ended = true;
        break;
      }
      if (k == index) first = static_cast<std::int64_t>(cursor.Start()) + 1;
      if (k == last) {
        const std::int64_t end = w.LastOf(cursor.Start());
        if (end >= 0) {
          lastIndex = end + 1;
          closed = true;
        }
      }
    }
    if (closed) {
      walked = last;
    } else if (ended) {
      walked = cursor.Number();
    } else {
      walked = cursor.Seek(limit) ? limit : cursor.Number();
    }
  }
  if (lastIndex == 0 && walked - index < count) lastIndex = static_cast<std::int64_t>(w.size);
  return {Narrow(first), Narrow(lastIndex), Narrow(lastIndex - first + 1)};
}

template <typename Unit>
std::int32_t CharToElementLenWalked(const Walk<Unit>& w, std::int64_t count) {
  std::int64_t l = 0;
  if (count >= 1) {
    CharCursor<Unit> cursor = w.Cursor();
    if (cursor.Seek(count)) l = w.LastOf(cursor.Start()) + 1;  // 0 for no last element
  }
  return Narrow(count > l ? static_cast<std::int64_t>(w.size) : l);
}

template <typename Unit>
std::int32_t ElementToCharIndex(const Walk<Unit>& w, std::int64_t index) {
  if (index < 1 || index > static_cast<std::int64_t>(w.size)) return 0;
  return Narrow(CharHolding(w.data, w.size, w.grouping, w.lead, static_cast<std::size_t>(index - 1)));
}

template <typename Unit>
std::int64_t CharsOf(const Walk<Unit>& w) {
  return CountChars(w.data, w.size, w.grouping, w.lead);
}

// Units before the first zero unit that are not low surrogates.
inline std::int64_t Utf16StrLen(const char16_t* p, std::size_t n) {
  const auto bits = UsesAvx2Screen() ? &UnitBitsAvx2 : &UnitBits;
  std::int64_t count = 0;
  std::size_t base = 0;
  for (; base + kScanBlock <= n; base += kScanBlock) {
    const RawBits b = bits(p + base, true);
    if (b.zeros != 0) {
      const std::uint64_t before = (b.zeros & -b.zeros) - 1;
      return count + std::popcount(~b.marks & before);
    }
    count += std::popcount(~b.marks);
  }
  for (; base < n && p[base] != 0; ++base) count += !IsTrailSurrogate(p[base]);
  return count;
}

}  // namespace textunits::detail