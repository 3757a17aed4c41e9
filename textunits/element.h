// The element model: how the elements (bytes, UTF-16 units) of a string group
// into characters, in each class of code page.
#pragma once

#include <cstdint>

#include "textunits/types.h"

// The lead-byte set of `codePage` (0: DefaultAnsiCodePage) as the platform
// reports it. UTF-8 (65001) has none: its lead bytes follow fixed rules.
TU_API TLeadBytes TuGetLeadBytes(std::uint32_t codePage);

// `b` as the only element of a one-byte string in `codePage` (0:
// DefaultAnsiCodePage). Byte 0 gives false in all three.
TU_API bool TuIsLeadElement(UTF8Char b, std::uint32_t codePage);
TU_API bool TuIsTrailElement(UTF8Char b, std::uint32_t codePage);
TU_API bool TuIsMultiElement(UTF8Char b, std::uint32_t codePage);

// Surrogate tests on one UTF-16 unit: high, low, either.
TU_API bool TuIsLeadElement(UnicodeChar w);
TU_API bool TuIsTrailElement(UnicodeChar w);
TU_API bool TuIsMultiElement(UnicodeChar w);

// Type of the element at 1-based `index`; etSingle outside 1..length and at
// or after the first zero element.
TU_API TElementType TuElementType(const ByteString& s, std::int32_t index,
                                  std::uint32_t codePage = 0);
TU_API TElementType TuElementType(const UnicodeString& s, std::int32_t index);

// Type of p[index] (0-based) in the zero-terminated string at p; etSingle for
// a null p or an index at or past the terminator.
TU_API TElementType TuStrElementType(const char* p, std::uint32_t index,
                                     std::uint32_t codePage = 0);
TU_API TElementType TuStrElementType(const char16_t* p, std::uint32_t index);

// One byte per unit, the unit's low 8 bits; no conversion.
TU_API ByteString TuShrinkElement(const WideString& s);
// One unit per byte, zero-extended; no conversion.
TU_API WideString TuStretchElement(const ByteString& s);
