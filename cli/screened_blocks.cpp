#include "cli/screened_blocks.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace quornel::cli {

namespace {

// The mapped windows' pages, for the handler of SIGBUS: one pair a window's
// slot, owned by one ScreenedBlocks at a time.
struct MappedRange {
  std::atomic<std::uintptr_t> from{0};
  std::atomic<std::uintptr_t> to{0};
};
MappedRange gMapped[4];
std::atomic<bool> gMapping{false};  // a ScreenedBlocks owns gMapped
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

bool ScreenedBlocks::Changed() { return gChanged.load(std::memory_order_seq_cst); }

const char* ScreenedBlocks::Block::WithHeld(const std::string& held, std::string& joined) {
  if (mapped != nullptr && held.size() <= room) return mapped - held.size();
  if (mapped == nullptr && held.size() <= kHeadroom) {
    char* data = storage.get() + kHeadroom - held.size();
    std::memcpy(data, held.data(), held.size());
    return data;
  }
  joined.assign(held).append(Bytes(), size);
  return joined.data();
}

ScreenedBlocks::ScreenedBlocks(int fd, std::uint64_t start, std::size_t blockBytes,
                               const engine::ChangeScreen& screen)
    : fd_(fd), start_(start), blockBytes_(blockBytes), screen_(screen), slots_(kSlots) {
  static_assert(kWindowSlots == sizeof gMapped / sizeof gMapped[0]);
  struct stat info {};
  bool expected = false;
  if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) >= start + blockBytes &&
      gMapping.compare_exchange_strong(expected, true)) {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    pageBytes_ = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    gPageBytes = static_cast<std::uintptr_t>(pageBytes_);
    gChanged.store(false);
    if (::sigaction(SIGBUS, &action, &gBefore) == 0) {
      mappable_ = static_cast<std::uint64_t>(info.st_size);
    } else {
      gMapping.store(false);
    }
  }
  for (std::size_t s = 0; s < kSlots; ++s) slots_[s].index = s;
  reader_ = std::thread([this] { Read(); });
}

ScreenedBlocks::~ScreenedBlocks() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  reader_.join();
  for (Window& window : windows_) Unmap(window);
  if (mappable_ != 0) {
    ::sigaction(SIGBUS, &gBefore, nullptr);
    gMapping.store(false);
  }
}

void ScreenedBlocks::Unmap(Window& window) {
  if (window.map != nullptr) {
    MappedRange& range = gMapped[window.index % kWindowSlots];
    range.from.store(0, std::memory_order_relaxed);
    range.to.store(0, std::memory_order_relaxed);
    ::munmap(window.map, window.bytes);
  }
  window = Window{};
}

const char* ScreenedBlocks::Map(std::uint64_t index, std::size_t& room) {
  const std::uint64_t offset = start_ + index * blockBytes_;
  if (mappable_ == 0 || offset + blockBytes_ > mappable_) return nullptr;
  const std::uint64_t w = index / kWindowBlocks;
  const std::lock_guard<std::mutex> lock(mutex_);
  Window& window = windows_[w % kWindowSlots];
  if (window.index != w) {
    Unmap(window);
    window.index = w;
    // The window's blocks, and a page or two before them for what was held
    // back from the block before.
    const std::uint64_t blocks = (mappable_ - start_) / blockBytes_;
    const std::uint64_t first = start_ + w * kWindowBlocks * blockBytes_;
    const std::uint64_t end = start_ + std::min((w + 1) * kWindowBlocks, blocks) * blockBytes_;
    std::uint64_t from = first / pageBytes_ * pageBytes_;
    from = from >= kHeadroom ? (from - kHeadroom) / pageBytes_ * pageBytes_ : 0;
    void* map = ::mmap(nullptr, end - from, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(from));
    if (map == MAP_FAILED) return nullptr;  // read instead
    window.map = static_cast<char*>(map);
    window.bytes = end - from;
    window.from = from;
    MappedRange& range = gMapped[w % kWindowSlots];
    range.from.store(reinterpret_cast<std::uintptr_t>(map), std::memory_order_relaxed);
    range.to.store(reinterpret_cast<std::uintptr_t>(map) + window.bytes, std::memory_order_relaxed);
  }
  if (window.map == nullptr) return nullptr;
  room = static_cast<std::size_t>(offset - window.from);
  return window.map + room;
}

void ScreenedBlocks::Fill(Block& block, std::uint64_t index) {
  block.offset = start_ + index * blockBytes_;
  block.size = 0;
  block.error = 0;
  block.clean.clear();
  block.mapped = Map(index, block.room);
  if (block.mapped != nullptr) {
    block.size = blockBytes_;
  } else {
    if (!block.storage) {
      try {
        block.storage = std::make_unique<char[]>(kHeadroom + blockBytes_);
      } catch (const std::bad_alloc&) {
        block.error = ENOMEM;
        return;
      }
    }
    char* bytes = block.storage.get() + kHeadroom;
    while (block.size < blockBytes_) {
      const ssize_t n = ::pread(fd_, bytes + block.size, blockBytes_ - block.size,
                                static_cast<off_t>(block.offset + block.size));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) block.error = errno;
      if (n <= 0) break;
      block.size += static_cast<std::size_t>(n);
    }
    if (block.error != 0) return;
  }
  try {
    engine::ScreenAhead(reinterpret_cast<const unsigned char*>(block.Bytes()), block.size, screen_, kMostStretches,
                        block.clean);
  } catch (const std::bad_alloc&) {
    block.clean.clear();  // the caller screens the block itself
  }
}

void ScreenedBlocks::Read() {
  for (std::uint64_t index = 1;; index += 2) {
    Slot& slot = slots_[index % kSlots];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || slot.index == index; });
      if (stopping_) return;
    }
    Fill(slot.block, index);
    const bool end = slot.block.error != 0 || slot.block.size < blockBytes_;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot.ready = true;
    }
    changed_.notify_all();
    if (end) return;
  }
}

ScreenedBlocks::Block& ScreenedBlocks::Next() {
  const std::uint64_t index = next_++;
  Slot& slot = slots_[index % kSlots];
  if (index % 2 == 0) {
    // The caller's own: the slot is free, as the block before in it was
    // released before this one is asked for.
    Fill(slot.block, index);
    return slot.block;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return slot.index == index && slot.ready; });
  return slot.block;
}

void ScreenedBlocks::Release(Block& block) {
  for (Slot& slot : slots_) {
    if (&slot.block != &block) continue;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The window goes with its last block (blocks are released in order).
      const std::uint64_t w = slot.index / kWindowBlocks;
      Window& window = windows_[w % kWindowSlots];
      if (block.mapped != nullptr && window.index == w &&
          block.offset + blockBytes_ == window.from + window.bytes) {
        Unmap(window);
      }
      block.mapped = nullptr;
      slot.ready = false;
      slot.index += kSlots;
    }
    changed_.notify_all();
    return;
  }
}

}  // namespace quornel::cli
