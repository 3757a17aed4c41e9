// LCMAP_LOWERCASE and LCMAP_UPPERCASE: Unicode's simple case mapping, one code
// point to one, so a mapped string keeps its length and ß stays ß.
//
// Without LCMAP_LINGUISTIC_CASING Windows cases by its own table, which
// holds only the pairs that map back: a letter is changed only when the
// other case of the result is the letter again. So the dotless ı stays (its
// capital I lowers to i), and İ (which lowers to i, capital I); so do µ, ſ,
// ς, ϐ and the other variant forms that take a capital of another letter,
// the title-case digraphs such as ǅ, and the Kelvin, Ångström and Ohm signs
// and ẞ, which lower to letters of their own. With the flag, a locale's own
// rules apply, every simple mapping included; the only ones that keep the
// length beyond that are Turkish and Azerbaijani, where i and İ, ı and I are
// the pairs. ICU's locale-aware u_strToUpper/u_strToLower would know them
// too, but they map in full (ß → SS, İ → i + U+0307 outside Turkish), and
// cutting them down to one-to-one would need a call per code point; the
// Turkic rule is four letters, written out below.
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/posix/locale_mapping.h"

namespace quornel::platform::posix {
namespace {

constexpr UChar32 kDotlessI = 0x0131;    // ı
constexpr UChar32 kDottedCapI = 0x0130;  // İ

UChar32 Upper(UChar32 c, CaseRules rules) {
  switch (rules) {
    case CaseRules::kSystem: {
      const UChar32 upper = u_toupper(c);
      return u_tolower(upper) == c ? upper : c;
    }
    case CaseRules::kTurkic:
      if (c == u'i') return kDottedCapI;
      break;  // ı → I is Unicode's own mapping
    case CaseRules::kLinguistic:
      break;
  }
  return u_toupper(c);
}

UChar32 Lower(UChar32 c, CaseRules rules) {
  switch (rules) {
    case CaseRules::kSystem: {
      const UChar32 lower = u_tolower(c);
      return u_toupper(lower) == c ? lower : c;
    }
    case CaseRules::kTurkic:
      if (c == u'I') return kDotlessI;
      break;  // İ → i is Unicode's own mapping
    case CaseRules::kLinguistic:
      break;
  }
  return u_tolower(c);
}

}  // namespace

void MapLetterCase(std::u16string& text, bool upper, CaseRules rules) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const char16_t u = text[i];
    UChar32 c = u;
    std::size_t width = 1;
    if (U16_IS_LEAD(u) && i + 1 < n && U16_IS_TRAIL(text[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(u, text[i + 1]);
      width = 2;
    }
    const UChar32 mapped = U_IS_SURROGATE(c) ? c : upper ? Upper(c, rules) : Lower(c, rules);
    // No simple mapping crosses between the BMP and the planes above it; the
    // check keeps the length promise should a later Unicode add one.
    if (mapped != c && static_cast<std::size_t>(U16_LENGTH(mapped)) == width) {
      if (width == 1) {
        text[i] = static_cast<char16_t>(mapped);
      } else {
        text[i] = U16_LEAD(mapped);
        text[i + 1] = U16_TRAIL(mapped);
      }
    }
    i += width;
  }
}

}  // namespace quornel::platform::posix
