// Memory that ends at an unreadable page: a block loop that reads past what
// it has proved is there faults at once instead of reading the next bytes.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace quornel::testing {

class GuardedPage {
 public:
  GuardedPage() : size_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
    void* p = ::mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<unsigned char*>(p);
    if (::mprotect(base_ + size_, size_, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
  }
  ~GuardedPage() { ::munmap(base_, 2 * size_); }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  [[nodiscard]] std::size_t PageSize() const { return size_; }

  // `n` elements copied so that the last ends where the readable page ends.
  template <class T>
  T* AtEnd(const T* data, std::size_t n) {
    T* at = reinterpret_cast<T*>(base_ + size_) - n;
    if (n != 0) std::memcpy(at, data, n * sizeof(T));
    return at;
  }
  // The last `bytes` bytes of the readable page.
  unsigned char* Tail(std::size_t bytes) { return base_ + size_ - bytes; }

 private:
  std::size_t size_;
  unsigned char* base_ = nullptr;
};

}  // namespace quornel::testing
