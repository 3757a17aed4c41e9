// The library's UTF-8 codec for code points written as the plain loops, one
// byte or one value at a time: sequences of up to six bytes, nothing
// checked, 0xFE and 0xFF one U+FFFD each, a sequence the end cuts read on
// byte by byte. The tests and the fuzz target hold the library's codec,
// which hands the well-formed runs to the platform's UTF-8 kernel, to it.
#pragma once

#include <string>
#include <string_view>

#include "textunits/types.h"

namespace reference {

// With the terminating zero element, as UTF8ToUTF32 gives.
UCS4String Utf8ToUtf32(std::string_view bytes);
// The last element is the terminator and is not written.
std::string Utf32ToUtf8(const UCS4String& values);

}  // namespace reference
