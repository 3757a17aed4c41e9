// LoadLibraryW, GetProcAddress and FreeLibrary, by kernel32. The library
// loads normaliz.dll and mlang.dll by name for each call and casts what
// GetProcAddress gives to the entry's type in winapi.h, which carries the
// system's calling convention.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

HMODULE LoadLibraryW(LPCWSTR fileName) {
  return reinterpret_cast<HMODULE>(::LoadLibraryW(win32::SystemText(fileName)));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  return reinterpret_cast<FARPROC>(::GetProcAddress(reinterpret_cast<::HMODULE>(module), procName));
}

BOOL FreeLibrary(HMODULE module) { return ::FreeLibrary(reinterpret_cast<::HMODULE>(module)); }

}  // namespace quornel::platform
