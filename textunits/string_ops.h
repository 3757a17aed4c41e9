// String operations by characters: a double-byte character, a UTF-8 sequence
// or a surrogate pair is taken or left whole. Positions and counts are in
// characters, 1-based; the searches take and give element positions.
#pragma once

#include <cstdint>

#include "textunits/types.h"

TU_API ByteString TuCopy(const ByteString& s, std::int32_t index, std::int32_t count,
                         std::uint32_t codePage = 0);
TU_API UnicodeString TuCopy(const UnicodeString& s, std::int32_t index, std::int32_t count);
TU_API ByteString TuLeftStr(const ByteString& s, std::int32_t count, std::uint32_t codePage = 0);
TU_API UnicodeString TuLeftStr(const UnicodeString& s, std::int32_t count);
TU_API ByteString TuMidStr(const ByteString& s, std::int32_t index, std::int32_t count,
                           std::uint32_t codePage = 0);
TU_API UnicodeString TuMidStr(const UnicodeString& s, std::int32_t index, std::int32_t count);
TU_API ByteString TuRightStr(const ByteString& s, std::int32_t count, std::uint32_t codePage = 0);
TU_API UnicodeString TuRightStr(const UnicodeString& s, std::int32_t count);

TU_API void TuDelete(ByteString& s, std::int32_t index, std::int32_t count,
                     std::uint32_t codePage = 0);
TU_API void TuDelete(UnicodeString& s, std::int32_t index, std::int32_t count);
// Inserts `source` before character `index` of `s`; appends when there is no
// such character (also for an index below 1).
TU_API void TuInsert(const ByteString& source, ByteString& s, std::int32_t index,
                     std::uint32_t codePage = 0);
TU_API void TuInsert(const UnicodeString& source, UnicodeString& s, std::int32_t index);

TU_API ByteString TuReverseString(const ByteString& s, std::uint32_t codePage = 0);
TU_API UnicodeString TuReverseString(const UnicodeString& s);

// Element position of the first occurrence of `subStr` in `s` (from element
// `start`), or 0. The byte overloads' code page defaults from `subStr`; a
// match may not begin on a trail byte.
TU_API std::int32_t TuAnsiPos(const ByteString& subStr, const ByteString& s,
                              std::uint32_t codePage = 0);
TU_API std::int32_t TuAnsiPos(const UnicodeString& subStr, const UnicodeString& s);
TU_API std::int32_t TuAnsiPosEx(const ByteString& subStr, const ByteString& s, std::int32_t start,
                                std::uint32_t codePage = 0);
TU_API std::int32_t TuAnsiPosEx(const UnicodeString& subStr, const UnicodeString& s,
                                std::int32_t start);
TU_API const char* TuAnsiStrPos(const char* str, const char* subStr, std::uint32_t codePage = 0);
TU_API const char16_t* TuAnsiStrPos(const char16_t* str, const char16_t* subStr);
