// A small Windows host for the plug-in, as an editor would be: it shows a
// window of its own (the dialog is owned by it and centred on it), loads
// Quornel.dll from its own folder, runs filter 9 once on a text and writes
// what the filter returned.
//   dialog_host.exe INPUT OUTPUT
// INPUT and OUTPUT are UTF-8 files. The current folder is the host's working
// folder, where the plug-in keeps its replacement table. The plug-in's
// messages go to standard error. Exit status 0 when the filter ran.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "plugin/plugin.h"

namespace {

constexpr std::int32_t kReplaceFilter = 9;
constexpr std::size_t kBufferUnits = 1024;  // longer than any name or version the plug-in writes

// Prints the message with the thread's last Windows error code and returns 1, so a caller can
// return its result straight from wmain as the failure status.
int Fail(const char* what) {
  std::fprintf(stderr, "dialog_host: %s (Windows error %lu)\n", what, ::GetLastError());
  return 1;
}

// Appends the whole file to `bytes` in reads of up to 4096 bytes. It returns false when the file
// cannot be opened or a read fails. An empty file leaves `bytes` empty and returns true.
bool ReadBytes(const wchar_t* path, std::string& bytes) {
  const HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  // The loop stops on a failed read, which leaves ok false, or at the end of the file, where
  // ReadFile succeeds with got equal to 0.
  while ((ok = ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
    bytes.append(buffer, got);
  ::CloseHandle(file);
  return ok;
}

// CREATE_ALWAYS truncates an existing file. Success needs one WriteFile that writes every byte,
// and then a successful close; an empty string gives an empty file.
bool WriteBytes(const wchar_t* path, const std::string& bytes) {
  const HANDLE file =
      ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
      written == bytes.size();
  // CloseHandle is evaluated before ok, so the handle is closed even when the write failed.
  return ::CloseHandle(file) != FALSE && ok;
}

// Converts in two calls: the first, with no buffer, returns the number of UTF-16 units, and the
// second fills the string. Empty input returns early because MultiByteToWideChar fails on a length
// of zero.
std::u16string FromUtf8(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::u16string text(
      static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0)), u'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()),
                        static_cast<int>(text.size()));
  return text;
}

// Works like FromUtf8 in the other direction: it measures the bytes first, then converts into the
// sized string.
std::string ToUtf8(const std::u16string& text) {
  if (text.empty()) return {};
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  std::string bytes(
      static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, units, size, nullptr, 0, nullptr, nullptr)),
      '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, units, size, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                        nullptr);
  return bytes;
}

// The folder of this program, with its trailing separator.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  // When the path is truncated, GetModuleFileNameW returns the full buffer size, so the buffer
  // doubles until the path fits, for example from 260 to 520 units.
  while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  // Keeps everything up to and including the last separator. With no separator, npos + 1 wraps to
  // 0 and the result is empty.
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::u16string CurrentFolder() {
  // With a size of 0, GetCurrentDirectoryW returns the length including the terminating null. The
  // second call returns the length without it, so the resize drops the null.
  std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  // Copies unit by unit, since wchar_t and char16_t both hold UTF-16 units on Windows.
  return std::u16string(folder.begin(), folder.end());
}

// Registers a class that uses the default window procedure and shows an empty window for the
// plug-in to use as its owner. It returns null when registration or creation fails.
HWND ShowHostWindow() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"QuornelDialogHost";
  if (::RegisterClassExW(&windowClass) == 0) return nullptr;
  const HWND window =
      ::CreateWindowExW(0, windowClass.lpszClassName, L"Quornel dialog host", WS_OVERLAPPEDWINDOW, 40, 40,
                        640, 480, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return nullptr;
  ::ShowWindow(window, SW_SHOW);
  ::UpdateWindow(window);
  return window;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dialog_host.exe INPUT OUTPUT\n");
    return 2;
  }
  std::string input;
  if (!ReadBytes(argv[1], input)) return Fail("cannot read the input file");
  const std::u16string text = FromUtf8(input);

  const HWND window = ShowHostWindow();
  if (window == nullptr) return Fail("cannot show the host window");
  // Loads the library by its full path in the program's folder rather than through the DLL search
  // order.
  const HMODULE module = ::LoadLibraryW((ProgramFolder() + L"Quornel.dll").c_str());
  if (module == nullptr) return Fail("cannot load Quornel.dll");
  const auto entry =
      reinterpret_cast<TPluginEntryProc>(reinterpret_cast<void*>(::GetProcAddress(module, "filPlugin")));
  if (entry == nullptr) return Fail("Quornel.dll has no filPlugin");
  using TakeMessagesProc = const char* (*)();
  // A missing QuornelTakeMessages is not a failure; the plug-in's messages are then not printed.
  const auto takeMessages = reinterpret_cast<TakeMessagesProc>(
      reinterpret_cast<void*>(::GetProcAddress(module, "QuornelTakeMessages")));

  // The plug-in writes its name and version into these buffers, so they must outlive the call to
  // entry that fills the descriptor.
  std::u16string name(kBufferUnits, u'\0');
  std::u16string version(kBufferUnits, u'\0');
  TPluginDescriptor descriptor{};
  descriptor.NameBuffer = name.data();
  descriptor.VersionBuffer = version.data();
  // No callback is called unless the entry returns the protocol version from plugin.h and sets all
  // three callbacks.
  if (entry(&descriptor) != kPluginProtocolVersion || descriptor.InitProc == nullptr ||
      descriptor.ExecuteProc == nullptr || descriptor.FinishProc == nullptr) {
    return Fail("filPlugin did not hand out its callbacks");
  }

  const std::u16string folder = CurrentFolder();
  // The current folder is passed for both folder fields of the init info.
  TPluginInitInfo init{window, folder.c_str(), folder.c_str()};
  descriptor.InitProc(&init);
  TFilterExecInfo exec{};
  exec.Index = kReplaceFilter;
  exec.Text = text.c_str();
  const char16_t* result = descriptor.ExecuteProc(&exec);
  // A null result becomes empty output. The text is copied before FinishProc runs, so the output
  // does not rest on the pointer afterwards.
  const std::u16string output = result != nullptr ? result : u"";
  descriptor.FinishProc();
  if (const char* messages = takeMessages != nullptr ? takeMessages() : nullptr; messages != nullptr) {
    std::fputs(messages, stderr);
  }

  ::DestroyWindow(window);
  ::FreeLibrary(module);
  // The output is written only after the window and the library are released. An empty result
  // still produces an empty output file.
  if (!WriteBytes(argv[2], ToUtf8(output))) return Fail("cannot write the output file");
  return 0;
}
