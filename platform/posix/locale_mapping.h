// The steps of LCMapStringW and LCMapStringA, each in a file of its own, and
// the locale they run in. Internal to the POSIX backend; lcmap.cpp checks the
// flags and runs the steps in their order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi.h"

namespace quornel::platform::posix {

// A locale identifier as the mapping calls see it (locales.cpp).
struct MappingLocale {
  LCID lcid;            // a specific locale: the user's for LOCALE_USER_DEFAULT
  std::string icuName;  // ICU's name for it; empty for the root (LOCALE_INVARIANT)
  UINT ansiCodePage;    // what LCMapStringA converts with; CP_ACP for the system's
  bool turkicCasing;    // Turkish or Azerbaijani: dotted and dotless i
};

// The locale `locale` stands for, or nothing when it names no locale ICU
// knows. LOCALE_NEUTRAL, LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT are
// the process's locale (GetUserDefaultLCID).
[[nodiscard]] std::optional<MappingLocale> ResolveMappingLocale(LCID locale);

// --- kana_width.cpp: kana and width, unit by unit; surrogates pass through.
void ToHiragana(std::u16string& text);
void ToKatakana(std::u16string& text);
[[nodiscard]] std::u16string ToHalfWidth(std::u16string_view text);
[[nodiscard]] std::u16string ToFullWidth(std::u16string_view text);

// --- letter_case.cpp: one code point to one, so the length never changes.
enum class CaseRules {
  kSystem,      // without LCMAP_LINGUISTIC_CASING
  kLinguistic,  // with it, in a locale without rules of its own
  kTurkic,      // with it, in Turkish or Azerbaijani
};
void MapLetterCase(std::u16string& text, bool upper, CaseRules rules);

// --- chinese_script.cpp: false when ICU's transliterator cannot be had.
[[nodiscard]] bool MapChineseScript(std::u16string& text, bool toSimplified);

// --- sort_key.cpp: the collation key of `text` in `locale`, ending in a zero
// byte; nothing when ICU has no collator for it.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> SortKey(const MappingLocale& locale,
                                                               std::u16string_view text);

}  // namespace quornel::platform::posix
