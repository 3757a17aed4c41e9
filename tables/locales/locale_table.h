// The locale identifiers a Windows system knows, each with its name and the
// code pages it defaults to. gen_locale_tables.py writes the table
// (locale_table.cpp) from the locale database's own answers; the platform
// layer reads it to convert LCMapStringA's bytes, and the library's
// locale-to-code-page routines can read it too.
#pragma once

#include <cstdint>
#include <span>

namespace quornel::locales {

struct LocaleCodePages {
  std::uint32_t lcid;
  const char* name;  // BCP 47 form, "ja-JP"
  // A locale written only in Unicode (Hindi, Georgian, ...) has no code pages
  // of its own and answers 0 (CP_ACP) and 1 (CP_OEMCP): the system's pages.
  std::uint16_t ansiCodePage;
  std::uint16_t oemCodePage;
};

// Every row, sorted by identifier.
[[nodiscard]] std::span<const LocaleCodePages> AllLocaleCodePages();

// The row of `lcid`, or null. Only specific identifiers are in the table: the
// stand-ins LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT are not.
[[nodiscard]] const LocaleCodePages* FindLocaleCodePages(std::uint32_t lcid);

}  // namespace quornel::locales
