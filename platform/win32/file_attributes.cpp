// GetFileAttributesW: what is at a path, by kernel32.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

DWORD GetFileAttributesW(LPCWSTR path) { return ::GetFileAttributesW(win32::SystemText(path)); }

}  // namespace quornel::platform
