// What the command line asks of the system beyond the C runtime's
// descriptors (read, write, close, lseek and fstat, which POSIX and
// Windows' C runtime both have): opening and naming files by their UTF-8
// names, reading at an offset, the program's own path, and a read from a
// pipe that another thread can call off. One file for POSIX
// (system_posix.cpp), one for Windows (system_win32.cpp), chosen in
// cli/CMakeLists.txt.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/path_names.h"

namespace quornel::cli {

using platform::PathOf;
using platform::Utf8Name;

// The file named `path` (UTF-8) opened to read, as bytes and not inherited
// by child processes; -1 with errno.
[[nodiscard]] int OpenToRead(const std::string& path);

// An existing file (a device, a pipe) opened to write as it is: nothing is
// created or cut; -1 with errno.
[[nodiscard]] int OpenToWrite(const std::string& path);

// stat(2) of the file named `path` (UTF-8): 0, or -1 with errno.
[[nodiscard]] int StatPath(const std::string& path, struct stat& info);

// pread(2): up to `size` bytes of `fd` from `offset`; 0 at its end, -1
// with errno. The file's position may move (Windows moves it): a caller
// that reads on sets it.
[[nodiscard]] std::ptrdiff_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// Whether `fd` is a terminal (a console on Windows).
[[nodiscard]] bool IsTerminal(int fd);

// Windows: the standard streams as bytes (no CR LF translation) and the
// console's output in UTF-8, as the program writes it (its code page is put
// back at exit). Nothing on POSIX.
void PrepareStandardStreams();

// The running executable's path; "" when the system does not say.
[[nodiscard]] std::string ExecutablePath();

// Tells the reading thread to stop waiting for input: once the output has
// failed (a full disk, a closed pipe) the run ends at once, even while the
// input is a pipe that stays open and quiet.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void Raise();

  // read(2) of `fd`, after waiting until it has something to say or the
  // signal is raised; -1 with errno ECANCELED for the signal.
  std::ptrdiff_t Read(int fd, char* buffer, std::size_t size) const;

 private:
  int fds_[2] = {-1, -1};        // POSIX: a pipe that the signal writes to
  std::atomic<bool> raised_{false};  // Windows: pipes are asked, not polled
};

}  // namespace quornel::cli
