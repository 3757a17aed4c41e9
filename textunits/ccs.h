// Combining character sequences (a base code point and the combining code
// points after it) in UTF-16 text: counting, indexing, cutting and reversing
// by sequences, never splitting one. Sequence positions are 1-based; the
// combining code points before the first base one (the leading run) belong
// to no numbered sequence, and some routines reach them as position 0.
#pragma once

#include <cstdint>

#include "textunits/types.h"

TU_API TElementIndexCount TuCCSToElementIndexCount(const UnicodeString& s, std::int32_t index,
                                                   std::int32_t count);
TU_API std::int32_t TuCCSToElementIndex(const UnicodeString& s, std::int32_t index);
TU_API std::int32_t TuCCSToElementLen(const UnicodeString& s, std::int32_t index);
TU_API std::int32_t TuElementToCCSIndex(const UnicodeString& s, std::int32_t index);
TU_API std::int32_t TuElementToCCSLen(const UnicodeString& s, std::int32_t index);
TU_API std::int32_t TuNextCCSIndex(const UnicodeString& s, std::int32_t index);
TU_API std::int32_t TuCCSLength(const UnicodeString& s, std::int32_t index);
TU_API std::int32_t TuLengthC(const UnicodeString& s);

TU_API UnicodeString TuCopyC(const UnicodeString& s, std::int32_t index, std::int32_t count);
TU_API void TuDeleteC(UnicodeString& s, std::int32_t index, std::int32_t count);
TU_API void TuInsertC(const UnicodeString& source, UnicodeString& s, std::int32_t index);
TU_API UnicodeString TuLeftStrC(const UnicodeString& s, std::int32_t count);
TU_API UnicodeString TuMidStrC(const UnicodeString& s, std::int32_t index, std::int32_t count);
TU_API UnicodeString TuRightStrC(const UnicodeString& s, std::int32_t count);
TU_API UnicodeString TuReverseStringC(const UnicodeString& s);

TU_API std::int32_t TuStrCCSLength(const char16_t* p);
TU_API std::int32_t TuStrLenC(const char16_t* p);
TU_API const char16_t* TuStrNextCCS(const char16_t* p);
