// The language server's streams on Windows: the C runtime's descriptors over
// the process's handles, set to bytes. Windows has no poll for pipes, and
// asking a pipe how much it holds (PeekNamedPipe) fails for some (Wine's over
// a POSIX pipe), so a pipe or a console is read by a thread of its own into
// a queue that WaitForInput waits on with a time limit.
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
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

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

namespace {

// What a thread has read of one descriptor and not yet been taken: at most
// about kMost bytes, so that a producer faster than the program (a large
// file piped in) waits rather than filling memory.
class QueuedInput {
 public:
  explicit QueuedInput(int fd) {
    // Detached: at the process's end it may still wait in a read.
    std::thread([this, fd] { Fill(fd); }).detach();
  }

  // 1 when there is input or its end, 0 when `milliseconds` passed first.
  int Wait(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto ready = [this] { return !bytes_.empty() || ended_; };
    if (milliseconds < 0) {
      changed_.wait(lock, ready);
      return 1;
    }
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready) ? 1 : 0;
  }

  std::ptrdiff_t Take(char* buffer, std::size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !bytes_.empty() || ended_; });
    if (bytes_.empty()) {
      if (error_ == 0) return 0;
      errno = error_;
      return -1;
    }
    const std::size_t n = std::min(size, bytes_.size() - taken_);
    std::memcpy(buffer, bytes_.data() + taken_, n);
    taken_ += n;
    if (taken_ == bytes_.size()) {
      bytes_.clear();
      taken_ = 0;
    }
    lock.unlock();
    changed_.notify_all();  // the reading thread may go on
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  void Fill(int fd) {
    std::string piece(1 << 16, '\0');
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return bytes_.size() - taken_ < kMost; });
      }
      const int got = ::_read(fd, piece.data(), static_cast<unsigned>(piece.size()));
      const int error = got < 0 ? errno : 0;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (got > 0) {
          bytes_.append(piece.data(), static_cast<std::size_t>(got));
        } else {
          ended_ = true;
          error_ = error;
        }
      }
      changed_.notify_all();
      if (got <= 0) return;
    }
  }

  static constexpr std::size_t kMost = 1 << 20;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string bytes_;
  std::size_t taken_ = 0;  // of bytes_, by Take
  bool ended_ = false;
  int error_ = 0;
};

// The queue of `fd` when it is a pipe or a console (made on first use and
// kept for the process); nullptr for a file, which is read as it is.
QueuedInput* QueueOf(int fd) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<QueuedInput>> queues;
  const std::lock_guard<std::mutex> lock(mutex);
  if (const auto found = queues.find(fd); found != queues.end()) return found->second.get();
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) == FILE_TYPE_DISK) return nullptr;
  return queues.emplace(fd, std::make_unique<QueuedInput>(fd)).first->second.get();
}

}  // namespace

int WaitForInput(int fd, int milliseconds) {
  if (reinterpret_cast<HANDLE>(::_get_osfhandle(fd)) == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  QueuedInput* queue = QueueOf(fd);
  return queue == nullptr ? 1 : queue->Wait(milliseconds);  // a file is read at once
}

std::ptrdiff_t ReadInput(int fd, char* buffer, std::size_t size) {
  if (QueuedInput* queue = QueueOf(fd)) return queue->Take(buffer, size);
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
