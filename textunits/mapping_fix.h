// Remappings between look-alike code points of the Unicode, CP932, JIS X 0208
// and JIS X 0213 views of Japanese text.
#pragma once

#include <string_view>
#include <vector>

#include "textunits/types.h"

TU_API WideString TuMappingFix_CP932ToUnicode(const WideString& text);
TU_API WideString TuMappingFix_JISX0208ToUnicode(const WideString& text);
TU_API WideString TuMappingFix_UnicodeToCP932(const WideString& text);
TU_API WideString TuMappingFix_UnicodeToJISX0208(const WideString& text);
TU_API WideString TuMappingFix_JISX0213ToJISX0208(const WideString& text);
TU_API WideString TuMappingFix_JISX0208ToJISX0213(const WideString& text);

namespace textunits {
// The same routines on a view of the text, writing into `out` (whose room is
// reused), for callers that hold the text elsewhere and run many times: the
// plug-in reads the host's buffer and keeps its result string.
void MappingFixCP932ToUnicode(std::u16string_view text, WideString& out);
void MappingFixJISX0208ToUnicode(std::u16string_view text, WideString& out);
void MappingFixUnicodeToCP932(std::u16string_view text, WideString& out);
void MappingFixUnicodeToJISX0208(std::u16string_view text, WideString& out);
void MappingFixJISX0213ToJISX0208(std::u16string_view text, WideString& out);
void MappingFixJISX0208ToJISX0213(std::u16string_view text, WideString& out);

// The six routines above, by name.
enum class MappingFix {
  kCP932ToUnicode,
  kJISX0208ToUnicode,
  kUnicodeToCP932,
  kUnicodeToJISX0208,
  kJISX0213ToJISX0208,
  kJISX0208ToJISX0213,
};

// The code points a routine writes as something else, read from the tables
// it runs on, in increasing order; every other code point comes out as it
// went in, wherever it stands. No surrogate is among them, though the four
// routines that go through code points drop lone surrogates (and give the
// empty text for one that starts with U+0000, which a host's text cannot).
[[nodiscard]] std::vector<char32_t> ChangedCodePoints(MappingFix fix);
}  // namespace textunits
