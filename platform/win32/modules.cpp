// LoadLibraryW, GetProcAddress and FreeLibrary, by kernel32. The library
// loads normaliz.dll and mlang.dll by name for each call and casts what
// GetProcAddress gives to the entry's type in winapi.h, which carries the
// system's calling convention.
#include "platform/win32/windows_api.h"

#include <string>

#include "platform/module_loading.h"

namespace quornel::platform {

namespace {
thread_local ::DWORD lastError = 0;
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
  const ::HMODULE module = ::LoadLibraryW(win32::SystemText(fileName));
  lastError = module == nullptr ? ::GetLastError() : 0;
  return reinterpret_cast<HMODULE>(module);
}

std::string LastModuleLoadError() { return lastError == 0 ? "" : win32::SystemMessage(lastError); }

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  return reinterpret_cast<FARPROC>(::GetProcAddress(reinterpret_cast<::HMODULE>(module), procName));
}

BOOL FreeLibrary(HMODULE module) { return ::FreeLibrary(reinterpret_cast<::HMODULE>(module)); }

}  // namespace quornel::platform
