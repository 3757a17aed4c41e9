// WideCharToMultiByte: UTF-16 to code page bytes, by kernel32.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst,
                        int dstLength, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  return win32::ClearErrorOnSuccess(::WideCharToMultiByte(codePage, flags, win32::SystemText(src),
                                                         srcLength, dst, dstLength, defaultChar,
                                                         usedDefaultChar));
}

}  // namespace quornel::platform
