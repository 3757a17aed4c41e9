// Locale identifiers to the locales the mapping calls work in: ICU's name for
// the collator and the case rules, and the ANSI code page of the byte call.
#include <unicode/uloc.h>

#include <cstring>

#include "platform/posix/locale_mapping.h"
#include "tables/locales/locale_table.h"

namespace quornel::platform::posix {
namespace {

bool StandsForTheProcess(LCID locale) {
  return locale == LOCALE_NEUTRAL || locale == LOCALE_USER_DEFAULT ||
         locale == LOCALE_SYSTEM_DEFAULT;
}

// ICU's name for a specific identifier, or nothing. ICU answers "root" for
// every identifier whose language part is 0, the stand-ins included, and
// calls 0x007F en_US_POSIX, so neither answer may be taken at its word.
std::optional<std::string> IcuName(LCID locale) {
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length = uloc_getLocaleForLCID(locale, name, sizeof name, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0 ||
      std::strcmp(name, "root") == 0) {
    return std::nullopt;
  }
  return std::string(name, static_cast<std::size_t>(length));
}

bool IsTurkic(const std::string& icuName) {
  char language[ULOC_LANG_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLanguage(icuName.c_str(), language, sizeof language, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return false;
  return std::strcmp(language, "tr") == 0 || std::strcmp(language, "az") == 0;
}

// A locale written only in Unicode reports code page 0, which is CP_ACP: the
// system's page. A locale ICU knows but the table does not is taken the same
// way; either way LCMapStringA converts as the rest of the process does.
UINT AnsiCodePageOf(LCID locale) {
  const locales::LocaleCodePages* row = locales::FindLocaleCodePages(locale);
  return row == nullptr ? CP_ACP : row->ansiCodePage;
}

}  // namespace

std::optional<MappingLocale> ResolveMappingLocale(LCID locale) {
  const bool system = locale == LOCALE_SYSTEM_DEFAULT;
  if (StandsForTheProcess(locale)) {
    locale = GetUserDefaultLCID();
    // QUORNEL_LCID naming a stand-in again names no locale at all.
    if (StandsForTheProcess(locale)) return std::nullopt;
  }
  if (locale == LOCALE_INVARIANT) {
    // The invariant locale is English without a country: Windows gives it 1252.
    return MappingLocale{locale, std::string(), 1252, false};
  }
  std::optional<std::string> name = IcuName(locale);
  if (!name) return std::nullopt;
  const bool turkic = IsTurkic(*name);
  // The system's locale converts with the system's page by definition, even
  // where QUORNEL_ACP chose one that differs from the locale's own.
  const UINT codePage = system ? CP_ACP : AnsiCodePageOf(locale);
  return MappingLocale{locale, std::move(*name), codePage, turkic};
}

}  // namespace quornel::platform::posix
