// The thread's last-error code: the system's own, so that what a kernel32 call
// sets and what our calls set are one and the same.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

DWORD GetLastError() { return ::GetLastError(); }

void SetLastError(DWORD code) { ::SetLastError(code); }

}  // namespace quornel::platform
