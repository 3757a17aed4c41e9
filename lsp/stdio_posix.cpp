#include "lsp/stdio.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "lsp/message_stream.h"

namespace quornel::lsp {

// While serving, a client that goes away makes a write fail with EPIPE
// instead of killing the whole process with SIGPIPE; the signal is blocked
// for this thread only, and one it raised is taken back before the mask is
// restored.
StreamsPrepared::StreamsPrepared(int, int) {
  static_assert(sizeof(sigset_t) <= sizeof saved_);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  std::memcpy(saved_, &previous, sizeof previous);
}

StreamsPrepared::~StreamsPrepared() {
  sigset_t previous;
  std::memcpy(&previous, saved_, sizeof previous);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1 && sigismember(&previous, SIGPIPE) == 0) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

int WaitForInput(int fd, int milliseconds) {
  pollfd input{fd, POLLIN, 0};
  return ::poll(&input, 1, milliseconds);
}

std::ptrdiff_t ReadInput(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

bool WriteFramed(int fd, std::string_view body) {
  const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  std::string_view pieces[2] = {header, body};
  while (!pieces[0].empty() || !pieces[1].empty()) {
    iovec vectors[2] = {{const_cast<char*>(pieces[0].data()), pieces[0].size()},
                        {const_cast<char*>(pieces[1].data()), pieces[1].size()}};
    const ssize_t wrote = ::writev(fd, vectors, 2);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto left = static_cast<std::size_t>(wrote);
    for (std::string_view& piece : pieces) {
      const std::size_t taken = std::min(left, piece.size());
      piece.remove_prefix(taken);
      left -= taken;
    }
  }
  return true;
}

}  // namespace quornel::lsp
