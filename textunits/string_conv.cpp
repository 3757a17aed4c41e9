// TuStrConv: a string mapped by the platform's LCMapString (kana, width, case,
// Chinese script, sort keys, ...). The flag word goes through untouched; the
// library gives none of its bits a meaning of its own.
#include <climits>
#include <string>

#include "platform/winapi.h"
#include "textunits/defaults.h"
#include "textunits/width.h"

namespace pf = quornel::platform;

// The platform says how many units the result needs, and the result is made
// exactly that long before the second call fills it. That count is the
// platform's to choose: for LCMAP_SORTKEY it counts bytes, so the key fills
// the first half of the units and the zero units after it stay. An empty
// string is refused by the platform (a length of 0 is invalid) and so comes
// back as it is.
UnicodeString TuStrConv(const UnicodeString& s, std::uint32_t flags, std::uint32_t locale) {
  if (locale == 0) locale = DefaultLCID;
  if (s.size() > static_cast<std::size_t>(INT_MAX)) return s;
  const auto length = static_cast<int>(s.size());
  const int size = pf::LCMapStringW(locale, flags, s.data(), length, nullptr, 0);
  if (size <= 0) return s;
  UnicodeString result(static_cast<std::size_t>(size), u'\0');
  (void)pf::LCMapStringW(locale, flags, s.data(), length, result.data(), size);
  return result;
}

// The bytes are in the locale's ANSI code page as far as the platform is
// concerned: s's own tag is not passed on, and the result carries the process
// default code page. A refusal gives s back itself, tag and all.
ByteString TuStrConv(const ByteString& s, std::uint32_t flags, std::uint32_t locale) {
  if (locale == 0) locale = DefaultLCID;
  if (s.size() > static_cast<std::size_t>(INT_MAX)) return s;
  const auto length = static_cast<int>(s.size());
  const int size = pf::LCMapStringA(locale, flags, s.data(), length, nullptr, 0);
  if (size <= 0) return s;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  (void)pf::LCMapStringA(locale, flags, s.data(), length, bytes.data(), size);
  return ByteString(bytes, static_cast<std::uint16_t>(TuProcessDefaultCodePage()));
}
