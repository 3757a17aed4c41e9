// File services the plug-in and the host need beyond the Windows calls:
// whole-file reads and atomic replacement. On POSIX a path is the UTF-8 form
// of the UTF-16 path the plug-in holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/winapi.h"

namespace quornel::platform {

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// INVALID_FILE_ATTRIBUTES when nothing is at the path.
DWORD GetFileAttributesW(LPCWSTR path);

// The full path of the process's executable (module null), as Windows gives
// it: the number of units copied without the terminator, 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// The directory separators of this system's paths.
#if defined(_WIN32)
inline constexpr std::u16string_view kPathSeparators = u"\\:/";
#else
inline constexpr std::u16string_view kPathSeparators = u"/";
#endif

// A path as the system's calls take it (UTF-8 bytes), from UTF-16; and the
// other way. On POSIX a name is bytes and need not be UTF-8: WidePath keeps
// each byte that is not part of a UTF-8 character as U+DC80 plus the byte,
// an unpaired surrogate no text has, which NativePath turns back into that
// byte, so every path survives the trip.
std::string NativePath(std::u16string_view path);
std::u16string WidePath(std::string_view native);

// Reads a whole file; false with a reason in `error` when it cannot.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Asks the system to back `size` bytes at `data`, not yet written, with
// large pages where it can: a buffer of a hundred megabytes then costs a
// few hundred page faults instead of tens of thousands. Nothing for a
// buffer too small to hold a whole large page, or where the system has no
// such pages; the memory stays as it is either way.
void PreferLargePages(void* data, std::size_t size);

// Writes a file beside its final path and renames it over that path only on
// Commit, so an interrupted or failed write never leaves a truncated file
// where the old one was. A replaced file keeps its permission bits (and its
// owner, where permitted); a path that is a symbolic link has the file it
// points to replaced, beside that file, and stays a link.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // discards the temporary file unless committed

  [[nodiscard]] bool Open(const std::string& path, std::string& error);
  [[nodiscard]] bool Write(const void* data, std::size_t size, std::string& error);
  [[nodiscard]] bool Commit(std::string& error);
  void Discard();
  // The file being written, until Commit or Discard; empty when none.
  [[nodiscard]] const std::string& TemporaryPath() const { return temporary_; }

 private:
  std::string path_;
  std::string temporary_;
  std::intptr_t handle_ = -1;  // the open temporary file: a descriptor, or a Windows HANDLE
};

// Open, one Write, Commit.
[[nodiscard]] bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                         std::string& error);

}  // namespace quornel::platform
