// Code pages, GDI font charsets, locales and MIME charset names.
#pragma once

#include <cstdint>

#include "platform/registry_error.h"
#include "textunits/types.h"

// Through the platform's charset translation; DEFAULT_CHARSET (1), or
// DefaultAnsiCodePage, for what it does not know.
TU_API std::uint8_t CodePageToFontCharset(std::uint32_t codePage);
TU_API std::uint32_t FontCharsetToCodePage(std::uint8_t charset);
// The East Asian double-byte charsets and locales.
TU_API bool IsFarEastCharSet(std::uint8_t charset);
TU_API bool IsFarEastLCID(std::uint32_t lcid);

// Through the platform's MIME database: the charset name of a code page
// (empty when none), and the code page of a charset name (0 when none; one
// alias is followed). A value of the wrong type in the database raises
// quornel::platform::RegistryError.
TU_API UnicodeString TuCodePageToCharset(std::uint16_t codePage);
TU_API std::uint16_t TuCharsetToCodepage(const UnicodeString& charset);
