// The element model: lead-byte sets from the platform, and the type of one
// element within its string.
#include "textunits/element.h"

#include <string>
#include <string_view>

#include "platform/winapi.h"
#include "textunits/code_page_class.h"
#include "textunits/defaults.h"
#include "textunits/surrogates.h"

namespace pf = quornel::platform;
using namespace textunits::detail;

TLeadBytes TuGetLeadBytes(std::uint32_t codePage) {
  TLeadBytes set{};
  // UTF-8 lead bytes follow fixed rules and are never in the set.
  if (codePage == kUtf8CodePage) return set;
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  // A code page the platform does not know answers with a zeroed record, so
  // its set is empty and it behaves as a single-byte code page.
  pf::CPINFO info{};
  (void)pf::GetCPInfo(codePage, &info);
  for (unsigned k = 0; k + 1 < pf::MAX_LEADBYTES; k += 2) {
    const unsigned first = info.LeadByte[k];
    const unsigned last = info.LeadByte[k + 1];
    if (first == 0 && last == 0) break;
    for (unsigned b = first; b <= last; ++b) set.Add(static_cast<std::uint8_t>(b));
  }
  return set;
}

namespace {

// Type of p[index] in a string whose walk reaches at least index + 1
// elements (no zero element at or before `index`).
TElementType ByteType(const std::uint8_t* p, std::size_t index, const CodePageClass& cls) {
  const std::uint8_t b = p[index];
  if (cls.grouping == Grouping::kUtf8) return b < 0x80 ? etSingle : b >= 0xC0 ? etLead : etTrail;
  if (cls.grouping == Grouping::kSingle) return etSingle;
  // The run of lead-set bytes just before `index`: odd makes it a trail.
  std::size_t run = 0;
  while (run < index && cls.lead.Contains(p[index - 1 - run])) ++run;
  if (run % 2 == 1) return etTrail;
  return cls.lead.Contains(b) ? etLead : etSingle;
}

TElementType UnitType(char16_t u) {
  return IsLeadSurrogate(u) ? etLead : IsTrailSurrogate(u) ? etTrail : etSingle;
}

template <typename Unit>
bool ZeroUpTo(const Unit* p, std::size_t index) {
  for (std::size_t k = 0; k <= index; ++k)
    if (p[k] == 0) return true;
  return false;
}

}  // namespace

bool TuIsLeadElement(UTF8Char b, std::uint32_t codePage) {
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  if (b == 0) return false;
  if (codePage == kUtf8CodePage) return b >= 0xC0;
  return TuGetLeadBytes(codePage).Contains(b);
}

bool TuIsTrailElement(UTF8Char b, std::uint32_t codePage) {
  const char one[2] = {static_cast<char>(b), 0};
  return TuStrElementType(one, 0, codePage) == etTrail;
}

bool TuIsMultiElement(UTF8Char b, std::uint32_t codePage) {
  const char one[2] = {static_cast<char>(b), 0};
  return TuStrElementType(one, 0, codePage) != etSingle;
}

bool TuIsLeadElement(UnicodeChar w) { return IsLeadSurrogate(w); }
bool TuIsTrailElement(UnicodeChar w) { return IsTrailSurrogate(w); }
bool TuIsMultiElement(UnicodeChar w) { return IsSurrogate(w); }

TElementType TuStrElementType(const char* p, std::uint32_t index, std::uint32_t codePage) {
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
  if (bytes == nullptr || ZeroUpTo(bytes, index)) return etSingle;
  return ByteType(bytes, index, ClassifyCodePage(codePage));
}

TElementType TuStrElementType(const char16_t* p, std::uint32_t index) {
  if (p == nullptr || ZeroUpTo(p, index)) return etSingle;
  return UnitType(p[index]);
}

TElementType TuElementType(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  codePage = ResolveCodePage(s, codePage);
  if (index < 1 || static_cast<std::size_t>(index) > s.size()) return etSingle;
  // The string's bytes are zero-terminated, as the pointer routine wants.
  return TuStrElementType(s.data(), static_cast<std::uint32_t>(index - 1), codePage);
}

TElementType TuElementType(const UnicodeString& s, std::int32_t index) {
  if (index < 1 || static_cast<std::size_t>(index) > s.size()) return etSingle;
  return TuStrElementType(s.c_str(), static_cast<std::uint32_t>(index - 1));
}

ByteString TuShrinkElement(const WideString& s) {
  std::string bytes(s.size(), '\0');
  for (std::size_t k = 0; k < s.size(); ++k) bytes[k] = static_cast<char>(s[k] & 0xFF);
  return ByteString(bytes);
}

WideString TuStretchElement(const ByteString& s) {
  WideString units(s.size(), u'\0');
  for (std::size_t k = 0; k < s.size(); ++k)
    units[k] = static_cast<char16_t>(static_cast<std::uint8_t>(s.data()[k]));
  return units;
}
