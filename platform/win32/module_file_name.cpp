// GetModuleFileNameW: the path of a loaded module (null: the executable), by
// kernel32.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  return ::GetModuleFileNameW(reinterpret_cast<::HMODULE>(module), win32::SystemText(buffer), size);
}

}  // namespace quornel::platform
