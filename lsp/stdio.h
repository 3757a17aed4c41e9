// What the language server asks of the system for the streams it is spoken
// to over: one file for POSIX (stdio_posix.cpp), one for Windows
// (stdio_win32.cpp), chosen in lsp/CMakeLists.txt. WriteAll and WriteFramed
// (message_stream.h) are there too.
#pragma once

#include <cstddef>

namespace quornel::lsp {

// Makes `in` and `out` fit to serve over while it lives: on POSIX, a client
// that goes away makes a write fail (EPIPE) rather than end the process
// (SIGPIPE); on Windows, both are read and written as bytes (no CR LF
// translation).
class StreamsPrepared {
 public:
  StreamsPrepared(int in, int out);
  ~StreamsPrepared();
  StreamsPrepared(const StreamsPrepared&) = delete;
  StreamsPrepared& operator=(const StreamsPrepared&) = delete;

 private:
  unsigned char saved_[128];  // the system's own state to put back
};

// Waits until `fd` has input (or its end) or `milliseconds` have passed (-1:
// no limit): 1 for input, 0 for the time, -1 with errno for a failure.
[[nodiscard]] int WaitForInput(int fd, int milliseconds);

// read(2): what `fd` has, up to `size` bytes; 0 at its end; -1 with errno.
[[nodiscard]] std::ptrdiff_t ReadInput(int fd, char* buffer, std::size_t size);

}  // namespace quornel::lsp
