// Opens a help file at a context number through hhctrl.ocx, as the plug-in
// does, and says whether the viewer made a window, and its caption.
//   help_context.exe <path\to\Quornel.chm> [context [milliseconds]]
// The context is 305 by default; the viewer's window is kept for the given
// time (none by default) so that a screenshot can show it. Exit status 0 when
// HtmlHelpW returned a window, 1 when it did not, 2 on bad arguments or
// without hhctrl.ocx.
//
// The viewer returns its window even when the page the context names is
// missing from the file; which page it opened shows under Wine with
// WINEDEBUG=+htmlhelp ("navigate_url ...::/305.ja.html").

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr UINT kHelpContext = 0x000F;  // HH_HELP_CONTEXT

using HtmlHelpProc = HWND(WINAPI*)(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

void PrintCaption(HWND window) {
  wchar_t caption[512] = {};
  GetWindowTextW(window, caption, 512);
  char utf8[2048] = {};
  WideCharToMultiByte(CP_UTF8, 0, caption, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("window caption: %s\n", utf8);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: help_context <file.chm> [context [milliseconds]]\n");
    return 2;
  }
  const DWORD_PTR context = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 305;
  const HMODULE module = LoadLibraryW(L"hhctrl.ocx");
  if (module == nullptr) {
    std::printf("hhctrl.ocx: not loaded (error %lu)\n", GetLastError());
    return 2;
  }
  const auto viewer = reinterpret_cast<HtmlHelpProc>(
      reinterpret_cast<void*>(GetProcAddress(module, "HtmlHelpW")));
  if (viewer == nullptr) {
    std::printf("hhctrl.ocx: no HtmlHelpW\n");
    return 2;
  }
  const HWND window = viewer(nullptr, argv[1], kHelpContext, context);
  std::printf("HtmlHelpW(HH_HELP_CONTEXT, %lu): %s\n", static_cast<unsigned long>(context),
              window != nullptr ? "window" : "no window");
  if (window == nullptr) return 1;
  PrintCaption(window);
  const DWORD wait = argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 0;
  const DWORD end = GetTickCount() + wait;
  MSG message;
  while (GetTickCount() < end) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(20);
  }
  return 0;
}
