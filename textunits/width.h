// Display width in East Asian fixed-pitch layouts, and string mapping through
// the platform's locale mappings (kana, width, case, …).
#pragma once

#include <cstdint>

#include "textunits/types.h"

// True when the code point takes two columns; an ambiguous one takes two when
// `ambiguousIsFull`. The overloads without it count ambiguous as full.
TU_API bool TuIsFullWidth(std::uint32_t codePoint, bool ambiguousIsFull);
TU_API bool TuIsFullWidth(std::uint32_t codePoint);
// Code point number `index` (1-based, after decoding) of `s`.
TU_API bool TuIsFullWidth(const UnicodeString& s, std::int32_t index, bool ambiguousIsFull);
TU_API bool TuIsFullWidth(const UnicodeString& s, std::int32_t index);
// Character `index` of a byte string: in UTF-8 by the code point's width, in
// any other code page true exactly for a multi-byte character.
TU_API bool TuIsFullWidth(const ByteString& s, std::int32_t index, bool ambiguousIsFull,
                          std::uint32_t codePage);
TU_API bool TuIsFullWidth(const ByteString& s, std::int32_t index);

// Columns `s` takes: two for each full-width character, one for any other.
TU_API std::int32_t TuStringWidth(const UnicodeString& s, bool ambiguousIsFull);

// `s` mapped by the platform's LCMapString with `flags` in `locale` (0:
// DefaultLCID); `s` unchanged when the platform refuses.
TU_API UnicodeString TuStrConv(const UnicodeString& s, std::uint32_t flags,
                               std::uint32_t locale = 0);
TU_API ByteString TuStrConv(const ByteString& s, std::uint32_t flags, std::uint32_t locale = 0);
