// East Asian width and combining class of a code point, from the Unicode
// 5.1.0 character database, whatever the platform supports.
#pragma once

#include <cstdint>

#include "textunits/types.h"

// Any value is accepted; values the tables do not list are eawNeutral / ctBase.
TU_API TEastAsianWidth TuEastAsianWidth(std::uint32_t codePoint);
TU_API TCombiningType TuCombiningType(std::uint32_t codePoint);
