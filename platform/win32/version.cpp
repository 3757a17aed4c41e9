// GetVersionExW: the version record of the running system, from kernel32. A
// module without a compatibility manifest is told 6.2 (Windows 8) on any later
// system, which the callers' 9x and 2000 tests read the same way.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  // constants_check.cpp holds the two records to one layout, so the size the
  // caller set is the one the system checks.
  return ::GetVersionExW(reinterpret_cast<::OSVERSIONINFOW*>(info));
}

}  // namespace quornel::platform
