// The combining-sequence routines written as plain compositions: decode the
// text with UTF16ToUTF32, walk the code points, and ask the library's
// character routines (TuCharToElementIndex, TuCharToElementLen,
// TuElementToCharIndex) about each code point, every time from the start.
// Quadratic and slow on purpose; the tests and the fuzz target hold the fast
// routines to these, unpaired surrogates and U+0000 included.
#pragma once

#include <cstdint>

#include "textunits/types.h"

namespace reference {

TElementIndexCount TuCCSToElementIndexCount(const UnicodeString& s, std::int32_t index,
                                            std::int32_t count);
std::int32_t TuCCSToElementIndex(const UnicodeString& s, std::int32_t index);
std::int32_t TuCCSToElementLen(const UnicodeString& s, std::int32_t index);
std::int32_t TuElementToCCSIndex(const UnicodeString& s, std::int32_t index);
std::int32_t TuElementToCCSLen(const UnicodeString& s, std::int32_t index);
std::int32_t TuNextCCSIndex(const UnicodeString& s, std::int32_t index);
std::int32_t TuCCSLength(const UnicodeString& s, std::int32_t index);
std::int32_t TuLengthC(const UnicodeString& s);

UnicodeString TuCopyC(const UnicodeString& s, std::int32_t index, std::int32_t count);
void TuDeleteC(UnicodeString& s, std::int32_t index, std::int32_t count);
void TuInsertC(const UnicodeString& source, UnicodeString& s, std::int32_t index);
UnicodeString TuLeftStrC(const UnicodeString& s, std::int32_t count);
UnicodeString TuMidStrC(const UnicodeString& s, std::int32_t index, std::int32_t count);
UnicodeString TuRightStrC(const UnicodeString& s, std::int32_t count);
UnicodeString TuReverseStringC(const UnicodeString& s);

std::int32_t TuStrCCSLength(const char16_t* p);
std::int32_t TuStrLenC(const char16_t* p);
const char16_t* TuStrNextCCS(const char16_t* p);

}  // namespace reference
