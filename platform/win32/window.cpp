// GetWindowRect: a window's screen rectangle, by user32.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

BOOL GetWindowRect(HWND window, RECT* rect) {
  // Without a rectangle to fill the call fails, as on the other backend
  // (Wine's user32 would report success having written nothing).
  if (rect == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE_;
  }
  // constants_check.cpp holds RECT to the system's layout.
  return ::GetWindowRect(static_cast<::HWND>(window), reinterpret_cast<::RECT*>(rect));
}

}  // namespace quornel::platform
