// CompareStringW on ICU's collator for the locale. A collator is opened once
// per thread and locale and kept, since callers sort with it.
#include <unicode/ucol.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix/locale_mapping.h"
#include "platform/posix/source_checks.h"
#include "platform/winapi.h"

namespace quornel::platform {
namespace {

using CollatorPtr = std::unique_ptr<UCollator, decltype(&ucol_close)>;

// The collator of `icuName` at `strength`, or null when ICU has none.
UCollator* Collator(const std::string& icuName, UCollationStrength strength) {
  thread_local std::map<std::pair<std::string, int>, CollatorPtr> open;
  const auto key = std::pair(icuName, static_cast<int>(strength));
  if (const auto found = open.find(key); found != open.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr collator(ucol_open(icuName.c_str(), &status), &ucol_close);
  if (U_FAILURE(status)) collator.reset();
  if (collator != nullptr) ucol_setStrength(collator.get(), strength);
  return open.emplace(key, std::move(collator)).first->second.get();
}

}  // namespace

int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength) {
  if (const std::optional<int> refused = posix::StartCompareString(flags, a, aLength, b, bLength)) {
    return *refused;
  }
  const std::optional<posix::MappingLocale> resolved = posix::ResolveMappingLocale(locale);
  UCollator* const collator =
      resolved ? Collator(resolved->icuName,
                          (flags & NORM_IGNORECASE) != 0 ? UCOL_SECONDARY : UCOL_TERTIARY)
               : nullptr;
  if (collator == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UCollationResult order = ucol_strcoll(collator, a, aLength, b, bLength);
  SetLastError(ERROR_SUCCESS);
  return order == UCOL_LESS ? CSTR_LESS_THAN : order == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

}  // namespace quornel::platform
