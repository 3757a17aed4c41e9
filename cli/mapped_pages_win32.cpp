// Mapped pages on Windows: views of a file mapping. Windows refuses to cut
// short a file while a view of it is mapped (SetEndOfFile fails), so no
// page can vanish under a read and there is nothing to guard.
#include "cli/mapped_pages.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>

#include <atomic>

namespace quornel::cli::mapped {

namespace {

std::atomic<bool> gArmed{false};

}  // namespace

std::uint64_t Granularity() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwAllocationGranularity;
}

bool Arm() {
  bool expected = false;
  return gArmed.compare_exchange_strong(expected, true);
}

void Disarm() { gArmed.store(false); }

char* Map(int fd, std::uint64_t offset, std::size_t bytes, std::size_t) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                               static_cast<DWORD>(offset), bytes);
  ::CloseHandle(mapping);  // the view keeps the mapping
  return static_cast<char*>(view);
}

void Unmap(char* map, std::size_t, std::size_t) { ::UnmapViewOfFile(map); }

bool Changed() { return false; }

}  // namespace quornel::cli::mapped
