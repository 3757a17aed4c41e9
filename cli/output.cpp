#include "cli/output.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/i18n.h"
#include "cli/interrupts.h"
#include "cli/system.h"

namespace quornel::cli {

namespace {

// Writes all of `bytes` to `fd`; false with a message naming `name` (none:
// standard output).
bool WriteAll(int fd, std::string_view bytes, const std::string& name, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = name.empty() ? Format(_("cannot write to standard output: {0}"), std::strerror(errno))
                           : Format(_("cannot write {0}: {1}"), name, std::strerror(errno));
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class StandardOutputStream : public Output {
 public:
  bool Write(std::string_view bytes, std::string& error) override {
    return WriteAll(STDOUT_FILENO, bytes, "", error);
  }
  // A file system may report a write's failure only when the file is
  // closed (a quota, NFS): the run has succeeded only once close says so.
  bool Commit(std::string& error) override {
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
      error = Format(_("cannot write to standard output: {0}"), std::strerror(errno));
      return false;
    }
    return true;
  }
};

// A device, a pipe or a socket named with -o is written to as it is: there
// is nothing to replace, and a temporary file beside /dev/full would end up
// renamed over the device.
class DirectOutput : public Output {
 public:
  ~DirectOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const std::string& path, std::string& error) {
    path_ = path;
    fd_ = OpenToWrite(path);
    if (fd_ < 0) error = Format(_("cannot open {0}: {1}"), path, std::strerror(errno));
    return fd_ >= 0;
  }
  bool Write(std::string_view bytes, std::string& error) override {
    return WriteAll(fd_, bytes, path_, error);
  }
  bool Commit(std::string& error) override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      error = Format(_("cannot write {0}: {1}"), path_, std::strerror(errno));
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A regular file is written beside itself and renamed over the old one on
// Commit; should a signal end the run first, the temporary file goes too.
class AtomicFileOutput : public Output {
 public:
  ~AtomicFileOutput() override {
    file_.Discard();  // before the handler lets go of it
    Forget(slot_);
  }
  bool Open(const std::string& path, std::string& error) {
    InstallInterruptCleanup();
    const InterruptsHeld held;
    if (!file_.Open(path, error)) return false;
    slot_ = RemoveOnInterrupt(file_.TemporaryPath(), path);
    return true;
  }
  bool Write(std::string_view bytes, std::string& error) override {
    return file_.Write(bytes.data(), bytes.size(), error);
  }
  // No signal is taken between the rename and Forget: its handler would
  // find the slot still armed (and then tells from the missing temporary
  // file that the original was replaced, should it run on another thread).
  bool Commit(std::string& error) override {
    const InterruptsHeld held;
    const bool ok = file_.Commit(error);
    Forget(slot_);
    slot_ = -1;
    return ok;
  }

 private:
  platform::AtomicFile file_;
  int slot_ = -1;
};

}  // namespace

std::unique_ptr<Output> StandardOutput() { return std::make_unique<StandardOutputStream>(); }

std::unique_ptr<Output> FileOutput(const std::string& path, std::string& error) {
  struct stat info {};
  if (StatPath(path, info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      error = Format(_("cannot write {0}: it is a directory"), path);
      return nullptr;
    }
    auto output = std::make_unique<DirectOutput>();
    if (!output->Open(path, error)) return nullptr;
    return output;
  }
  auto output = std::make_unique<AtomicFileOutput>();
  if (!output->Open(path, error)) return nullptr;
  return output;
}

}  // namespace quornel::cli
