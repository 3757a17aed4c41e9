// The HTML entity codec on arbitrary UTF-16: the one-pass decoder against the
// literal walk, and decoding after encoding against the text less what the
// code point conversion drops (unpaired surrogates, U+0000). Any difference
// aborts.
//
// Input: the units, two bytes each. A first byte with its low bit set maps
// every unit onto the few that references are made of, so that "&#", digits
// and semicolons come up far more often than in raw bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textunits/TextUnits.h"
#include "textunits/support/html_reference.h"

namespace {

constexpr char16_t kMarkupUnits[] = {
    u'&', u'&', u'#', u'#', u';', u';', u'0', u'1', u'6', u'9', u'x', u'X', u'$',  u'+',
    u'-', u' ', u'a', u'm', u'p', u'l', u't', u'g', u'q', u'u', u'o', u'F', u'"',  u'<',
    0,    0xD83D, 0xDE00, 0xD800, 0xDC00, 0x3042};

void Check(bool same, const char* what, const std::u16string& text) {
  if (same) return;
  std::fprintf(stderr, "difference in %s on %zu units:", what, text.size());
  for (const char16_t u : text) std::fprintf(stderr, " %04X", static_cast<unsigned>(u));
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reference is quadratic; short texts keep the runs fast.
  if (size < 1 || size > 4097) return 0;
  const bool markup = (data[0] & 1) != 0;
  std::u16string s((size - 1) / 2, u'\0');
  std::memcpy(s.data(), data + 1, s.size() * 2);
  if (markup)
    for (char16_t& u : s) u = kMarkupUnits[u % std::size(kMarkupUnits)];

  Check(TuHTMLDecode(s) == reference::TuHTMLDecode(s), "TuHTMLDecode", s);
  Check(TuHTMLEncode(s) == reference::TuHTMLEncode(s), "TuHTMLEncode", s);
  Check(TuHTMLDecode(TuHTMLEncode(s)) == reference::WithoutLoneSurrogatesAndZeros(s), "decode after encode",
        s);
  return 0;
}
