// The test seams of platform/testing.h that have a Windows form: a real
// top-level window for the calls that take the host's window. The other
// seams stand in for states of the POSIX backend's own stand-ins (modules it
// carries built in, the MIME database file, the emulated settings) and have
// no Windows form; tests that need them are Linux-only.
#include "platform/win32/windows_api.h"

#include "platform/testing.h"

namespace quornel::platform::testing {
namespace {

constexpr wchar_t kClassName[] = L"QuornelTestWindow";

bool RegisterTestClass() {
  static const bool registered = [] {
    ::WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassW(&windowClass) != 0;
  }();
  return registered;
}

}  // namespace

// A hidden pop-up window, so that its window rectangle is the one asked for
// (no frame or caption the system would add or place).
HWND CreateTestWindow(const RECT& rect) {
  if (!RegisterTestClass()) return nullptr;
  return ::CreateWindowExW(0, kClassName, L"", WS_POPUP, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                           nullptr);
}

void DestroyTestWindow(HWND window) { ::DestroyWindow(static_cast<::HWND>(window)); }

}  // namespace quornel::platform::testing
