#include "platform/files.h"
#include "platform/unicode_text.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quornel::platform {
namespace {

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// The file a path names once its symbolic links are followed (the last
// link's target, which need not exist yet); the path itself when it is no
// link. A link is replaced by what it points to, so the file it names is
// the one written, in its own directory; the link stays a link.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {  // as the kernel's own limit on a lookup
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    if (target[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  return path;
}

}  // namespace

std::string NativePath(std::u16string_view path) {
  std::string out;
  out.reserve(path.size());
  ForEachCodePoint(path, [&out](char32_t c, bool lone) {
    if (lone && c >= 0xDC80 && c <= 0xDCFF) {
      out.push_back(static_cast<char>(c - 0xDC00));
    } else {
      AppendUtf8(out, lone ? 0xFFFD : c);
    }
  });
  return out;
}

std::u16string WidePath(std::string_view native) {
  std::u16string out;
  out.reserve(native.size());
  const auto* s = reinterpret_cast<const unsigned char*>(native.data());
  for (std::size_t i = 0; i < native.size();) {
    // One well-formed UTF-8 character (shortest form, no surrogate), or one
    // byte kept as it is.
    const unsigned char b = s[i];
    const std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                               : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    bool whole = length != 0 && i + length <= native.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (s[i + k] & 0xC0) == 0x80;
      c = c << 6 | (s[i + k] & 0x3F);
    }
    whole = whole && (length < 3 || c >= (length == 3 ? 0x800u : 0x10000u)) && c <= 0x10FFFF &&
            !(c >= 0xD800 && c <= 0xDFFF);
    if (whole) {
      AppendUtf16(out, c);
      i += length;
    } else {
      out.push_back(static_cast<char16_t>(0xDC00 + b));
      ++i;
    }
  }
  return out;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (module != nullptr || buffer == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const std::u16string wide = WidePath(std::string_view(path, static_cast<std::size_t>(length)));
  // Like Windows: a path that does not fit is cut and still terminated.
  const std::size_t copied = wide.size() < size ? wide.size() : size - 1;
  wide.copy(buffer, copied);
  buffer[copied] = u'\0';
  SetLastError(copied < wide.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
  return static_cast<DWORD>(copied);
}

void PreferLargePages(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  // Only whole large pages inside the buffer: advice on memory beside it
  // would reach another allocation.
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (begin + size) & ~(kLarge - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

// The file's size first, so the bytes land in one buffer (read into it
// directly) instead of a string that grows and copies itself as it goes; a
// file that grows meanwhile is read on to its end.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // As every command says a file it cannot open: "a.txt: No such file or
    // directory".
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  struct stat status {};
  std::size_t expected = 0;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    expected = static_cast<std::size_t>(status.st_size);
  }
  const auto fail = [&] {
    error = Reason("cannot read", path);
    ::close(fd);
    bytes.clear();
    return false;
  };
  std::size_t have = 0;
  if (expected > 0) {
    bytes.reserve(expected);
    PreferLargePages(bytes.data(), expected);
    bytes.resize(expected);
    while (have < expected) {
      const ssize_t n = ::read(fd, bytes.data() + have, expected - have);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail();
      }
      have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
  }
  // To the end: what the size did not say (a file that grew, or one with
  // no size, as a pipe named by its path).
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

AtomicFile::~AtomicFile() { Discard(); }

// handle_ holds the temporary file's descriptor.
void AtomicFile::Discard() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicFile::Open(const std::string& path, std::string& error) {
  Discard();
  path_ = FollowLinks(path);
  temporary_ = path_ + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temporary_.data());
  if (fd < 0) {
    error = Reason("cannot create a temporary file beside", path_);
    temporary_.clear();
    return false;
  }
  handle_ = fd;
  // Keep the permission bits of the file being replaced, and its owner and
  // group where we may set them (root may; others may keep their own group);
  // a new file gets the usual bits for the user's umask.
  struct stat info {};
  mode_t mode = 0666;
  if (::stat(path_.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
    if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
      (void)!::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::fchmod(fd, mode);
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(handle_), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Reason("cannot write", path_);
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFile::Commit(std::string& error) {
  if (handle_ < 0) {
    error = "cannot write " + path_ + ": not open";
    return false;
  }
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  const bool synced = ::fsync(fd) == 0;
  const int why = errno;
  if (::close(fd) != 0 || !synced) {
    if (!synced) errno = why;
    error = Reason("cannot write", path_);
    Discard();
    return false;
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = Reason("cannot replace", path_);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace quornel::platform
