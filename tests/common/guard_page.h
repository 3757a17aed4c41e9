// Memory that ends at an unreadable page: a block loop that reads past what
// it has proved is there faults at once instead of reading the next bytes.
// The pages come from the system (guard_page_posix.cpp, guard_page_windows.cpp).
#pragma once

#include <cstddef>
#include <cstring>

namespace quornel::testing {

class GuardedPage {
 public:
  // Two pages, the second unreadable; throws std::runtime_error when the
  // system refuses.
  GuardedPage();
  ~GuardedPage();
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
  std::size_t size_ = 0;
  unsigned char* base_ = nullptr;
};

}  // namespace quornel::testing
