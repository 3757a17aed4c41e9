// FoldStringW: compatibility folding, digit folding and composition, by kernel32.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

int FoldStringW(DWORD mapFlags, LPCWSTR src, int srcLength, LPWSTR dst, int dstLength) {
  return win32::ClearErrorOnSuccess(
      ::FoldStringW(mapFlags, win32::SystemText(src), srcLength, win32::SystemText(dst), dstLength));
}

}  // namespace quornel::platform
