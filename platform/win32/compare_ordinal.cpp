// CompareStringOrdinal: code point order, with the system's upper-case
// mapping when case is ignored, by kernel32 (Windows Vista and later).
#include "platform/win32/windows_api.h"

namespace quornel::platform {

int CompareStringOrdinal(LPCWSTR a, int aLength, LPCWSTR b, int bLength, BOOL ignoreCase) {
  return ::CompareStringOrdinal(win32::SystemText(a), aLength, win32::SystemText(b), bLength,
                                ignoreCase);
}

}  // namespace quornel::platform
