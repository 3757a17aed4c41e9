// The thread's last-error code: the system's own, so that what a kernel32 call
// sets and what our calls set are one and the same.
#include "platform/win32/windows_api.h"

#include <string>

#include "platform/unicode_text.h"

namespace quornel::platform {

DWORD GetLastError() { return ::GetLastError(); }

void SetLastError(DWORD code) { ::SetLastError(code); }

std::string win32::SystemMessage(::DWORD error) {
  wchar_t* text = nullptr;
  const ::DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string said(n == 0 ? u"" : reinterpret_cast<const char16_t*>(text), n);
  if (text != nullptr) ::LocalFree(text);
  // The system's message ends in a line break.
  while (!said.empty() && (said.back() == u'\n' || said.back() == u'\r' || said.back() == u' ')) said.pop_back();
  const std::string code = "error " + std::to_string(error);
  return said.empty() ? code : Utf8Lenient(said) + " (" + code + ")";
}

}  // namespace quornel::platform
