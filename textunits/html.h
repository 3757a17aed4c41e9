// HTML escaping of the four markup characters and of characters outside the
// Basic Multilingual Plane, and its undoing.
#pragma once

#include "textunits/types.h"

TU_API UnicodeString TuHTMLEncode(const UnicodeString& s);
TU_API UnicodeString TuHTMLDecode(const UnicodeString& s);
