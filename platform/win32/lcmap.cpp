// LCMapStringW and LCMapStringA: the locale's mappings and sort keys, by
// kernel32. A sort key is counted in bytes by both, as the system counts it.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

int LCMapStringW(LCID locale, DWORD flags, LPCWSTR src, int srcLength, LPWSTR dst,
                 int dstLength) {
  return win32::ClearErrorOnSuccess(::LCMapStringW(locale, flags, win32::SystemText(src), srcLength,
                                                  win32::SystemText(dst), dstLength));
}

int LCMapStringA(LCID locale, DWORD flags, LPCSTR src, int srcLength, LPSTR dst, int dstLength) {
  return win32::ClearErrorOnSuccess(::LCMapStringA(locale, flags, src, srcLength, dst, dstLength));
}

}  // namespace quornel::platform
