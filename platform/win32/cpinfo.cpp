// GetCPInfo: the character size, default character and lead-byte ranges of a
// code page, from kernel32.
#include <algorithm>

#include "platform/win32/windows_api.h"

namespace quornel::platform {

BOOL GetCPInfo(UINT codePage, CPINFO* info) {
  if (info == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE_;
  }
  ::CPINFO system{};
  if (!::GetCPInfo(codePage, &system)) return FALSE_;
  info->MaxCharSize = system.MaxCharSize;
  std::copy_n(system.DefaultChar, MAX_DEFAULTCHAR, info->DefaultChar);
  std::copy_n(system.LeadByte, MAX_LEADBYTES, info->LeadByte);
  return win32::ClearErrorOnSuccess(TRUE_);
}

}  // namespace quornel::platform
