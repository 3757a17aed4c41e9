// MultiByteToWideChar: code page bytes to UTF-16, by kernel32.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst,
                        int dstLength) {
  return win32::ClearErrorOnSuccess(
      ::MultiByteToWideChar(codePage, flags, src, srcLength, win32::SystemText(dst), dstLength));
}

}  // namespace quornel::platform
