// GuardedPage from mmap, the second page made PROT_NONE.
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "common/guard_page.h"

namespace quornel::testing {

// The page size comes from sysconf. Two pages are mapped read-write, then the second is set to
// PROT_NONE so any read past base_ + size_ faults.
GuardedPage::GuardedPage() : size_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
  void* p = ::mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
  base_ = static_cast<unsigned char*>(p);
  if (::mprotect(base_ + size_, size_, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
}

// 2 * size_ matches the mapping, so both pages go.
GuardedPage::~GuardedPage() { ::munmap(base_, 2 * size_); }

}  // namespace quornel::testing
