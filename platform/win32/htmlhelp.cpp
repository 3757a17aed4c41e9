// The HTML Help viewer, from hhctrl.ocx, which is loaded by name the first
// time it is asked for and stays loaded: a help window the viewer opened
// lives inside that module, and letting the module go would take the window
// with it. Without hhctrl.ocx the call fails as it would with no viewer.
#include <atomic>

#include "platform/win32/windows_api.h"

namespace quornel::platform {
namespace {

using HtmlHelpProc = ::HWND(WINAPI*)(::HWND caller, ::LPCWSTR file, ::UINT command, ::DWORD_PTR data);

HtmlHelpProc Viewer() {
  static const HtmlHelpProc viewer = [] {
    const ::HMODULE module = ::LoadLibraryW(L"hhctrl.ocx");
    if (module == nullptr) return HtmlHelpProc{};
    return reinterpret_cast<HtmlHelpProc>(
        reinterpret_cast<void*>(::GetProcAddress(module, "HtmlHelpW")));
  }();
  return viewer;
}

}  // namespace

HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, std::uintptr_t data) {
  const HtmlHelpProc viewer = Viewer();
  if (viewer == nullptr) return nullptr;
  return reinterpret_cast<HWND>(viewer(reinterpret_cast<::HWND>(caller),
                                       win32::SystemText(file), command,
                                       static_cast<::DWORD_PTR>(data)));
}

}  // namespace quornel::platform
