// LoadLibraryW, GetProcAddress and FreeLibrary, by kernel32. The library
// loads normaliz.dll and mlang.dll by name for each call and casts what
// GetProcAddress gives to the entry's type in winapi.h, which carries the
// system's calling convention.
#include "platform/win32/windows_api.h"

#include <string>

#include "platform/module_loading.h"
#include "platform/unicode_text.h"

namespace quornel::platform {

namespace {
thread_local ::DWORD lastError = 0;
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
  const ::HMODULE module = ::LoadLibraryW(win32::SystemText(fileName));
  lastError = module == nullptr ? ::GetLastError() : 0;
  return reinterpret_cast<HMODULE>(module);
}

// The system's message for the error, its line break trimmed.
std::string LastModuleLoadError() {
  if (lastError == 0) return "";
  wchar_t* text = nullptr;
  const ::DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, lastError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string said(n == 0 ? u"" : reinterpret_cast<const char16_t*>(text), n);
  if (text != nullptr) ::LocalFree(text);
  while (!said.empty() && (said.back() == u'\n' || said.back() == u'\r' || said.back() == u' ')) said.pop_back();
  std::string out = Utf8Lenient(said);
  return out.empty() ? "error " + std::to_string(lastError) : out + " (error " + std::to_string(lastError) + ")";
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  return reinterpret_cast<FARPROC>(::GetProcAddress(reinterpret_cast<::HMODULE>(module), procName));
}

BOOL FreeLibrary(HMODULE module) { return ::FreeLibrary(reinterpret_cast<::HMODULE>(module)); }

}  // namespace quornel::platform
