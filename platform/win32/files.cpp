// Whole-file reads and atomic replacement on Windows: paths arrive as UTF-8
// and go to the wide calls; a file is written beside its final path and moved
// over it with MoveFileExW only once it is whole and flushed.
// windows_api.h comes first: it sets the system's headers apart from ours.
#include "platform/win32/windows_api.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/unicode_text.h"

namespace quornel::platform {
namespace {

std::wstring Wide(const std::string& path) {
  const std::u16string units = Utf16Lenient(path);
  return std::wstring(units.begin(), units.end());
}

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + win32::SystemMessage(::GetLastError());
}

::HANDLE Handle(std::intptr_t value) { return reinterpret_cast<::HANDLE>(value); }

}  // namespace

std::string NativePath(std::u16string_view path) { return Utf8Lenient(path); }

// Windows' paths are UTF-16 already: the UTF-8 the program holds them in
// is well-formed.
std::u16string WidePath(std::string_view native) { return Utf16Lenient(native); }

// Windows gives large pages only to a process holding the lock-pages
// privilege, through VirtualAlloc: nothing to ask here.
void PreferLargePages(void*, std::size_t) {}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const ::HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason("cannot open", path);
    return false;
  }
  bytes.clear();
  char buffer[1 << 16];
  for (;;) {
    ::DWORD got = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      error = Reason("cannot read", path);
      ::CloseHandle(file);
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  ::CloseHandle(file);
  return true;
}

AtomicFile::~AtomicFile() { Discard(); }

// handle_ holds the temporary file's HANDLE (-1 is INVALID_HANDLE_VALUE).
void AtomicFile::Discard() {
  if (Handle(handle_) != INVALID_HANDLE_VALUE) ::CloseHandle(Handle(handle_));
  handle_ = -1;
  if (!temporary_.empty()) ::DeleteFileW(Wide(temporary_).c_str());
  temporary_.clear();
}

bool AtomicFile::Open(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  // A name of our own beside the file, made anew until one is free.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%u", ::GetCurrentProcessId(),
                  static_cast<unsigned>(::GetTickCount()) + attempt);
    temporary_ = path_ + suffix;
    // Shared for deletion only: an interrupted run removes it while it is
    // still open (it goes when the handle does).
    const ::HANDLE file = ::CreateFileW(Wide(temporary_).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error = Reason("cannot create a temporary file beside", path_);
  temporary_.clear();
  return false;
}

bool AtomicFile::Write(const void* data, std::size_t size, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ::DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<::DWORD>(size);
    ::DWORD written = 0;
    if (!::WriteFile(Handle(handle_), p, chunk, &written, nullptr)) {
      error = Reason("cannot write", path_);
      return false;
    }
    p += written;
    size -= written;
  }
  return true;
}

bool AtomicFile::Commit(std::string& error) {
  if (Handle(handle_) == INVALID_HANDLE_VALUE) {
    error = "cannot write " + path_ + ": not open";
    return false;
  }
  const ::HANDLE file = Handle(handle_);
  handle_ = -1;
  const bool flushed = ::FlushFileBuffers(file) != 0;
  if (!::CloseHandle(file) || !flushed) {
    error = Reason("cannot write", path_);
    Discard();
    return false;
  }
  if (!::MoveFileExW(Wide(temporary_).c_str(), Wide(path_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = Reason("cannot replace", path_);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace quornel::platform
