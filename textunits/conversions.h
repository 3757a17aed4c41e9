// Text between code pages, UTF-8, UTF-16 and code points. Code page
// conversions are the platform's; UTF-8 to and from code points has a codec
// of its own (the 31-bit form with sequences of up to six bytes, validating
// nothing).
#pragma once

#include <cstdint>

#include "textunits/types.h"

// Code page 0: the string's own (TuGetCodePage) for the Ansi* routines,
// DefaultAnsiCodePage for the *ToAnsi routines.
TU_API WideString AnsiToUTF16(const ByteString& s, std::uint32_t codePage = 0);
TU_API UCS4String AnsiToUTF32(const ByteString& s, std::uint32_t codePage = 0);
TU_API ByteString AnsiToUTF8(const ByteString& s, std::uint32_t codePage = 0);
TU_API ByteString UTF16ToAnsi(const WideString& text, std::uint32_t codePage = 0);
TU_API ByteString UTF32ToAnsi(const UCS4String& codePoints, std::uint32_t codePage = 0);
TU_API ByteString UTF8ToAnsi(const ByteString& s, std::uint32_t codePage = 0);
TU_API WideString UTF8ToUTF16(const ByteString& s);
TU_API UCS4String UTF8ToUTF32(const ByteString& s);
TU_API ByteString UTF16ToUTF8(const WideString& text);
TU_API ByteString UTF32ToUTF8(const UCS4String& codePoints);
TU_API ByteString CodePointToUTF8(std::uint32_t codePoint);
