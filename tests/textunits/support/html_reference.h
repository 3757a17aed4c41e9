// The HTML entity codec written as the plain walk over a code point array:
// decode with UTF16ToUTF32, handle each code point, re-encode each with
// CodePointToUTF16. The decoder searches for the ";" of every "&#" afresh and
// copies the number text out before reading it, so it is quadratic on some
// texts; the tests and the fuzz target hold the library's one-pass walk to it.
#pragma once

#include "textunits/types.h"

namespace reference {

UnicodeString TuHTMLEncode(const UnicodeString& s);
UnicodeString TuHTMLDecode(const UnicodeString& s);

// What encoding then decoding gives back: the text less its unpaired
// surrogates and its U+0000 units.
UnicodeString WithoutLoneSurrogatesAndZeros(const UnicodeString& text);

}  // namespace reference
