// GetWindowRect: a window's screen rectangle, by user32.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

BOOL GetWindowRect(HWND window, RECT* rect) {
  // constants_check.cpp holds RECT to the system's layout.
  return ::GetWindowRect(static_cast<::HWND>(window), reinterpret_cast<::RECT*>(rect));
}

}  // namespace quornel::platform
