// A file's pages mapped to read, for ScreenedBlocks: mmap with a SIGBUS
// guard on POSIX (mapped_pages_posix.cpp), MapViewOfFile on Windows
// (mapped_pages_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quornel::cli::mapped {

// What a mapping's offset is a multiple of: the page size, or on Windows
// the allocation granularity.
[[nodiscard]] std::uint64_t Granularity();

// Arms the guard for one user at a time against the file being cut short
// while it is mapped; false when another user has it or it cannot be armed,
// and the file is then read instead. Disarm when done.
[[nodiscard]] bool Arm();
void Disarm();

// `bytes` of `fd` from `offset` (a multiple of Granularity), mapped to read;
// nullptr when they cannot be. A window of the guard (`slot` < kSlots)
// covers them until Unmap.
inline constexpr std::size_t kSlots = 4;
[[nodiscard]] char* Map(int fd, std::uint64_t offset, std::size_t bytes, std::size_t slot);
void Unmap(char* map, std::size_t bytes, std::size_t slot);

// Whether a mapped page was gone when it was read since Arm: the bytes read
// from it were zeros, not the file's.
[[nodiscard]] bool Changed();

}  // namespace quornel::cli::mapped
