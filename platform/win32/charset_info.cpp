// TranslateCharsetInfo: GDI charsets and code pages, by gdi32. The source
// pointer carries the number itself and is passed on as it came.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags) {
  // constants_check.cpp holds CHARSETINFO to the system's layout.
  return ::TranslateCharsetInfo(reinterpret_cast<::DWORD*>(source),
                                reinterpret_cast<::CHARSETINFO*>(info), flags);
}

}  // namespace quornel::platform
