// Plain, literal versions of the element model, the index family and the
// string operations: each walk done one element at a time exactly as
// described, each composite routine built from the others as described
// (a reverse that copies every character afresh, a width that decodes the
// whole text for every index). Quadratic where the description is; the
// library's single walks are held to these.
#pragma once

#include <cstdint>

#include "textunits/types.h"

namespace reference {

TElementType ElementType(const ByteString& s, std::int32_t index, std::uint32_t codePage = 0);
TElementType ElementType(const UnicodeString& s, std::int32_t index);
TElementType StrElementType(const char* p, std::uint32_t index, std::uint32_t codePage = 0);

std::int32_t CharToElementIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage = 0);
std::int32_t CharToElementIndex(const UnicodeString& s, std::int32_t index);
TElementIndexCount CharToElementIndexCount(const ByteString& s, std::int32_t index,
                                           std::int32_t count, std::uint32_t codePage = 0);
TElementIndexCount CharToElementIndexCount(const UnicodeString& s, std::int32_t index,
                                           std::int32_t count);
std::int32_t CharLength(const ByteString& s, std::int32_t index, std::uint32_t codePage = 0);
std::int32_t CharLength(const UnicodeString& s, std::int32_t index);
std::int32_t CharToElementLen(const ByteString& s, std::int32_t count, std::uint32_t codePage = 0);
std::int32_t CharToElementLen(const UnicodeString& s, std::int32_t count);
std::int32_t ElementToCharIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage = 0);
std::int32_t ElementToCharIndex(const UnicodeString& s, std::int32_t index);
std::int32_t ElementToCharLen(const ByteString& s, std::int32_t index, std::uint32_t codePage = 0);
std::int32_t ElementToCharLen(const UnicodeString& s, std::int32_t index);
std::int32_t NextCharIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage = 0);
std::int32_t NextCharIndex(const UnicodeString& s, std::int32_t index);
std::int32_t Length(const ByteString& s, std::uint32_t codePage = 0);
std::int32_t Length(const UnicodeString& s);
std::int32_t StrLen(const char* p, std::uint32_t codePage = 0);
std::int32_t StrLen(const char16_t* p);

ByteString Copy(const ByteString& s, std::int32_t index, std::int32_t count, std::uint32_t codePage = 0);
UnicodeString Copy(const UnicodeString& s, std::int32_t index, std::int32_t count);
ByteString RightStr(const ByteString& s, std::int32_t count, std::uint32_t codePage = 0);
UnicodeString RightStr(const UnicodeString& s, std::int32_t count);
void Delete(ByteString& s, std::int32_t index, std::int32_t count, std::uint32_t codePage = 0);
void Delete(UnicodeString& s, std::int32_t index, std::int32_t count);
void Insert(const ByteString& source, ByteString& s, std::int32_t index, std::uint32_t codePage = 0);
void Insert(const UnicodeString& source, UnicodeString& s, std::int32_t index);
ByteString ReverseString(const ByteString& s, std::uint32_t codePage = 0);
UnicodeString ReverseString(const UnicodeString& s);
std::int32_t AnsiPosEx(const ByteString& subStr, const ByteString& s, std::int32_t start,
                       std::uint32_t codePage = 0);
std::int32_t AnsiPosEx(const UnicodeString& subStr, const UnicodeString& s, std::int32_t start);
const char* AnsiStrPos(const char* str, const char* subStr, std::uint32_t codePage = 0);

bool IsFullWidth(const UnicodeString& s, std::int32_t index, bool ambiguousIsFull);
std::int32_t StringWidth(const UnicodeString& s, bool ambiguousIsFull);

}  // namespace reference
