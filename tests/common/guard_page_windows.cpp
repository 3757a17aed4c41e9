// GuardedPage from VirtualAlloc, the second page made PAGE_NOACCESS.
#include <windows.h>

#include <stdexcept>

#include "common/guard_page.h"

namespace quornel::testing {

// The page size comes from GetSystemInfo. Two pages are reserved and committed read-write, then
// the second is set to PAGE_NOACCESS.
GuardedPage::GuardedPage() {
  ::SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  size_ = system.dwPageSize;
  void* p = ::VirtualAlloc(nullptr, 2 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) throw std::runtime_error("VirtualAlloc failed");
  base_ = static_cast<unsigned char*>(p);
  ::DWORD before = 0;
  // VirtualProtect needs somewhere to put the old protection, so before is passed even though it
  // is never read.
  if (!::VirtualProtect(base_ + size_, size_, PAGE_NOACCESS, &before)) {
    throw std::runtime_error("VirtualProtect failed");
  }
}

// MEM_RELEASE takes size 0 and frees the whole reservation.
GuardedPage::~GuardedPage() { ::VirtualFree(base_, 0, MEM_RELEASE); }

}  // namespace quornel::testing
