// Display width in East Asian fixed-pitch layouts. A UTF-16 text is measured
// by its code points as UTF16ToUTF32 decodes them (pairs joined, unpaired
// surrogates left out, U+0000 kept), found in one walk without building the
// code point array.
#include "textunits/width.h"

#include <cstddef>

#include "platform/winapi.h"
#include "tables/unicode/char_property_tables.h"
#include "textunits/char_properties.h"
#include "textunits/code_page_class.h"
#include "textunits/element_index.h"
#include "textunits/element_index_core.h"
#include "textunits/surrogates.h"

namespace pf = quornel::platform;
using namespace textunits::detail;

namespace {

// Full width by class: F and W always, A when asked.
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
void ForEachCodePoint(const std::u16string& s, F f) {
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
  const std::int64_t n = Utf16StrLen(s.data(), s.size());
  std::int64_t full = 0;
  std::int64_t k = 0;
  if (n > 0) {
    ForEachCodePoint(s, [&](std::uint32_t c) {
      full += IsFull(c, ambiguousIsFull);
      return ++k < n;
    });
  }
  return Narrow(n + full);
}
