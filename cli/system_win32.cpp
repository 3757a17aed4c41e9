// The command line's system calls on Windows: the C runtime's descriptors,
// opened by UTF-16 names and as bytes (no CR LF translation, not inherited).
#include "cli/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lsp/stdio.h"

namespace quornel::cli {

namespace {

std::wstring Wide(const std::string& utf8) { return PathOf(utf8).wstring(); }

// The C runtime's errno for Windows' last error, for the few calls here
// made straight to the system.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
  }
}

}  // namespace

// A folder cannot be opened as a file on Windows, which says "access
// denied" (EACCES) for it: it is said to be a folder, as on POSIX.
int OpenToRead(const std::string& path) {
  const std::wstring name = Wide(path);
  const int fd = ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0 && errno == EACCES) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) errno = EISDIR;
  }
  return fd;
}

int OpenToWrite(const std::string& path) {
  return ::_wopen(Wide(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int StatPath(const std::string& path, struct stat& info) { return ::_wstat64(Wide(path).c_str(), &info); }

// ReadFile at an offset: an OVERLAPPED position on a handle opened for
// synchronous reads (which moves the file's position past what it read).
std::ptrdiff_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  if (!::ReadFile(handle, buffer, want, &got, &at)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoOf(error);
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

bool IsTerminal(int fd) { return ::_isatty(fd) != 0; }

void PrepareStandardStreams() {
  for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
  static const UINT before = ::GetConsoleOutputCP();
  if (before != 0 && before != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    std::atexit([] { ::SetConsoleOutputCP(before); });
  }
}

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      return Utf8Name(std::filesystem::path(path));
    }
    if (path.size() >= 32768) return "";
    path.resize(path.size() * 2);
  }
}

StopSignal::StopSignal() = default;
StopSignal::~StopSignal() = default;

void StopSignal::Raise() { raised_.store(true); }

// The input is waited for a little while at a time, between looks at the
// signal (a pipe or a console through the queue lsp::WaitForInput keeps; a
// file is read at once).
std::ptrdiff_t StopSignal::Read(int fd, char* buffer, std::size_t size) const {
  for (;;) {
    if (raised_.load()) {
      errno = ECANCELED;
      return -1;
    }
    const int ready = lsp::WaitForInput(fd, 50);
    if (ready != 0) break;  // input, its end, or a failure the read says
  }
  return lsp::ReadInput(fd, buffer, size);
}

}  // namespace quornel::cli
