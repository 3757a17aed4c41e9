// The language server's streams on Windows: the C runtime's descriptors over
// the process's handles, set to bytes; a pipe is waited on by asking how much
// it holds, as Windows has no poll for pipes.
#include "lsp/stdio.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "lsp/message_stream.h"

namespace quornel::lsp {

namespace {

struct Modes {
  int in;
  int out;
  int inMode;
  int outMode;
};

}  // namespace

StreamsPrepared::StreamsPrepared(int in, int out) {
  static_assert(sizeof(Modes) <= sizeof saved_);
  const Modes modes{in, out, ::_setmode(in, _O_BINARY), ::_setmode(out, _O_BINARY)};
  std::memcpy(saved_, &modes, sizeof modes);
}

StreamsPrepared::~StreamsPrepared() {
  Modes modes{};
  std::memcpy(&modes, saved_, sizeof modes);
  if (modes.outMode != -1) ::_setmode(modes.out, modes.outMode);
  if (modes.inMode != -1) ::_setmode(modes.in, modes.inMode);
}

int WaitForInput(int fd, int milliseconds) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // A file or a console is read at once (a read then waits, as on POSIX).
  if (::GetFileType(handle) != FILE_TYPE_PIPE) return 1;
  const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (DWORD pause = 1;; pause = std::min<DWORD>(pause * 2, 20)) {
    DWORD available = 0;
    // A pipe whose writer has gone fails here: the read then says so.
    if (!::PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0) return 1;
    if (milliseconds >= 0 && std::chrono::steady_clock::now() >= due) return 0;
    ::Sleep(pause);
  }
}

std::ptrdiff_t ReadInput(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const int wrote = ::_write(fd, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX)));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// One write for the header and the body, so that a client never reads a
// header whose body is late.
bool WriteFramed(int fd, std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return WriteAll(fd, framed);
}

}  // namespace quornel::lsp
