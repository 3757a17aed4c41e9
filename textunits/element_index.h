// Character and element positions: translating between them, counting
// characters and measuring single characters. Positions are 1-based, 0 means
// none; a byte string's code page argument 0 means TuGetCodePage(s), a
// pointer routine's 0 means DefaultAnsiCodePage.
#pragma once

#include <cstdint>

#include "textunits/types.h"

// First element of character `index`, or 0.
TU_API std::int32_t TuCharToElementIndex(const ByteString& s, std::int32_t index,
                                         std::uint32_t codePage = 0);
TU_API std::int32_t TuCharToElementIndex(const UnicodeString& s, std::int32_t index);

// Element range of characters index .. index + count - 1; a range past the
// last character is closed at the string's length.
TU_API TElementIndexCount TuCharToElementIndexCount(const ByteString& s, std::int32_t index,
                                                    std::int32_t count,
                                                    std::uint32_t codePage = 0);
TU_API TElementIndexCount TuCharToElementIndexCount(const UnicodeString& s, std::int32_t index,
                                                    std::int32_t count);

// Elements of character `index` (UTF-16: of the character at element `index`).
TU_API std::int32_t TuCharLength(const ByteString& s, std::int32_t index,
                                 std::uint32_t codePage = 0);
TU_API std::int32_t TuCharLength(const UnicodeString& s, std::int32_t index);

// Elements the first `count` characters occupy.
TU_API std::int32_t TuCharToElementLen(const ByteString& s, std::int32_t count,
                                       std::uint32_t codePage = 0);
TU_API std::int32_t TuCharToElementLen(const UnicodeString& s, std::int32_t count);

// Number of the character holding element `index`, or 0.
TU_API std::int32_t TuElementToCharIndex(const ByteString& s, std::int32_t index,
                                         std::uint32_t codePage = 0);
TU_API std::int32_t TuElementToCharIndex(const UnicodeString& s, std::int32_t index);

// Characters up to and including the one holding element `index`; the number
// of characters when no character holds it.
TU_API std::int32_t TuElementToCharLen(const ByteString& s, std::int32_t index,
                                       std::uint32_t codePage = 0);
TU_API std::int32_t TuElementToCharLen(const UnicodeString& s, std::int32_t index);

// First element of the character after the one holding element `index`.
TU_API std::int32_t TuNextCharIndex(const ByteString& s, std::int32_t index,
                                    std::uint32_t codePage = 0);
TU_API std::int32_t TuNextCharIndex(const UnicodeString& s, std::int32_t index);

// Characters up to the first zero element.
TU_API std::int32_t TuLength(const ByteString& s, std::uint32_t codePage = 0);
TU_API std::int32_t TuLength(const UnicodeString& s);

// The same on zero-terminated strings; a null pointer gives 0 (or null).
TU_API std::int32_t TuStrLen(const char* p, std::uint32_t codePage = 0);
TU_API std::int32_t TuStrLen(const char16_t* p);
TU_API std::int32_t TuStrCharLength(const char* p, std::uint32_t codePage = 0);
TU_API std::int32_t TuStrCharLength(const char16_t* p);
TU_API const char* TuStrNextChar(const char* p, std::uint32_t codePage = 0);
TU_API const char16_t* TuStrNextChar(const char16_t* p);
