// The command line's system calls on POSIX.
#include "cli/system.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quornel::cli {

int OpenToRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int OpenToWrite(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

int StatPath(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info); }

std::ptrdiff_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  // pread leaves the descriptor's position where it was.
  return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

void PrepareStandardStreams() {}

std::string ExecutablePath() {
  std::error_code ec;
  // /proc/self/exe links to the running program on Linux; where it is missing or unreadable, ec is
  // set and "" is returned.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

StopSignal::StopSignal() {
  // Non-blocking, so Raise never waits on a full pipe; on failure both ends are -1, Raise does
  // nothing, and Read reads plainly.
  if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
}

StopSignal::~StopSignal() {
  for (const int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

void StopSignal::Raise() {
  // The byte is never read back, so the pipe stays readable for every later Read.
  if (fds_[1] >= 0) (void)!::write(fds_[1], "x", 1);
}

std::ptrdiff_t StopSignal::Read(int fd, char* buffer, std::size_t size) const {
  while (fds_[0] >= 0) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {fds_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;  // read on its own, then
    }
    // The signal is checked first, so it wins even when input is ready at the same time.
    if (waits[1].revents != 0) {
      errno = ECANCELED;
      return -1;
    }
    if (waits[0].revents != 0) break;
  }
  return ::read(fd, buffer, size);
}

}  // namespace quornel::cli
