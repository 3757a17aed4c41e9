// CompareStringW: the locale's linguistic order, by kernel32.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength) {
  return ::CompareStringW(locale, flags, win32::SystemText(a), aLength, win32::SystemText(b),
                          bLength);
}

}  // namespace quornel::platform
