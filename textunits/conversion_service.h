// The platform's multi-language conversion service, trimming of trailing
// zero elements, and byte views of strings.
#pragma once

#include <cstdint>

#include "textunits/types.h"

// True when the service converted `source` into `destination`; false (and
// an empty destination) when it is missing or refuses.
TU_API bool ConvertString(std::uint32_t sourceCodePage, std::uint32_t destinationCodePage,
                          const ByteString& source, ByteString& destination);
TU_API bool ConvertUnicodeToMultiByte(std::uint32_t codePage, const WideString& source,
                                      ByteString& destination);
TU_API bool ConvertMultiByteToUnicode(std::uint32_t codePage, const ByteString& source,
                                      WideString& destination);

// Removes the zero elements at the end.
TU_API void TrimNullTerm(WideString& s);
TU_API void TrimNullTerm(UCS4String& s);
TU_API void TrimNullTerm(TBytes& s);

// A byte string's bytes and one zero byte; a UTF-16 string's units low byte
// first and two zero bytes.
TU_API TBytes TuBytesOf(const ByteString& s);
TU_API TBytes TuAnsiBytesOf(const ByteString& s);
TU_API TBytes TuBytesOf(const UnicodeString& s);
TU_API TBytes TuWideBytesOf(const UnicodeString& s);
// Back again, up to the first zero byte or zero unit.
TU_API void TuStringOf(const TBytes& bytes, ByteString& out);
TU_API void TuStringOf(const TBytes& bytes, UnicodeString& out);
TU_API ByteString TuAnsiStringOf(const TBytes& bytes);
TU_API UnicodeString TuWideStringOf(const TBytes& bytes);
