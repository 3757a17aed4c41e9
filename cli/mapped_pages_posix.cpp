// Mapped pages on POSIX. A file cut short while it is mapped would end the
// process (SIGBUS) where a read meets a page that is gone: the handler maps
// zeros there instead and says so (Changed).
#include "cli/mapped_pages.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace quornel::cli::mapped {

namespace {

// The mapped windows' pages, for the handler of SIGBUS: one pair a window's
// slot, owned by one user at a time.
struct MappedRange {
  std::atomic<std::uintptr_t> from{0};
  std::atomic<std::uintptr_t> to{0};
};
MappedRange gMapped[kSlots];
std::atomic<bool> gArmed{false};
std::atomic<bool> gChanged{false};
std::uintptr_t gPageBytes = 4096;
struct sigaction gBefore {};

// A read of a mapped page the file no longer has: zeros are mapped from
// that page to the end of its window, so that the read and those after it
// go on, and the caller learns of it from gChanged before it writes. A
// fault anywhere else gets the action there was before.
void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (MappedRange& range : gMapped) {
    const std::uintptr_t from = range.from.load(std::memory_order_relaxed);
    const std::uintptr_t to = range.to.load(std::memory_order_relaxed);
    if (address < from || address >= to) continue;
    gChanged.store(true, std::memory_order_seq_cst);
    const std::uintptr_t page = address & ~(gPageBytes - 1);
    if (::mmap(reinterpret_cast<void*>(page), to - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
               0) != MAP_FAILED) {
      return;
    }
    break;
  }
  if ((gBefore.sa_flags & SA_SIGINFO) != 0 && gBefore.sa_sigaction != nullptr) {
    gBefore.sa_sigaction(signal, info, context);
    return;
  }
  // Back to the action of before; the read faults again and takes it.
  ::sigaction(SIGBUS, &gBefore, nullptr);
}

}  // namespace

std::uint64_t Granularity() { return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)); }

bool Arm() {
  bool expected = false;
  if (!gArmed.compare_exchange_strong(expected, true)) return false;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  gPageBytes = static_cast<std::uintptr_t>(Granularity());
  gChanged.store(false);
  if (::sigaction(SIGBUS, &action, &gBefore) == 0) return true;
  gArmed.store(false);
  return false;
}

void Disarm() {
  ::sigaction(SIGBUS, &gBefore, nullptr);
  gArmed.store(false);
}

char* Map(int fd, std::uint64_t offset, std::size_t bytes, std::size_t slot) {
  void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
  if (map == MAP_FAILED) return nullptr;
  MappedRange& range = gMapped[slot];
  range.from.store(reinterpret_cast<std::uintptr_t>(map), std::memory_order_relaxed);
  range.to.store(reinterpret_cast<std::uintptr_t>(map) + bytes, std::memory_order_relaxed);
  return static_cast<char*>(map);
}

void Unmap(char* map, std::size_t bytes, std::size_t slot) {
  MappedRange& range = gMapped[slot];
  range.from.store(0, std::memory_order_relaxed);
  range.to.store(0, std::memory_order_relaxed);
  ::munmap(map, bytes);
}

bool Changed() { return gChanged.load(std::memory_order_seq_cst); }

}  // namespace quornel::cli::mapped
