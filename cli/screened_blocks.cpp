#include "cli/screened_blocks.h"

#include <unistd.h>

#include <cerrno>

namespace quornel::cli {

ScreenedBlocks::ScreenedBlocks(int fd, std::uint64_t start, std::size_t blockBytes,
                               const engine::ChangeScreen& screen)
    : fd_(fd), start_(start), blockBytes_(blockBytes), screen_(screen), slots_(kSlots) {
  for (std::size_t s = 0; s < kSlots; ++s) {
    slots_[s].index = s;
    slots_[s].block.storage = std::make_unique<char[]>(kHeadroom + blockBytes);
  }
  for (int r = 0; r < kReaders; ++r) readers_.emplace_back([this, r] { Read(r); });
}

ScreenedBlocks::~ScreenedBlocks() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& reader : readers_) reader.join();
}

void ScreenedBlocks::Read(int reader) {
  for (std::uint64_t index = static_cast<std::uint64_t>(reader);; index += kReaders) {
    Slot& slot = slots_[index % kSlots];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || slot.index == index; });
      if (stopping_) return;
    }
    Block& block = slot.block;
    block.offset = start_ + index * blockBytes_;
    block.size = 0;
    block.error = 0;
    char* bytes = block.Bytes();
    while (block.size < blockBytes_) {
      const ssize_t n = ::pread(fd_, bytes + block.size, blockBytes_ - block.size,
                                static_cast<off_t>(block.offset + block.size));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) block.error = errno;
      if (n <= 0) break;
      block.size += static_cast<std::size_t>(n);
    }
    // The block may start inside a character the block before began: the
    // screen starts at the first character that begins in it.
    block.clean.clear();
    if (block.error == 0) {
      engine::ScreenAhead(reinterpret_cast<const unsigned char*>(bytes), block.size, screen_, kMostStretches,
                          block.clean);
    }
    const bool end = block.error != 0 || block.size < blockBytes_;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot.ready = true;
    }
    changed_.notify_all();
    if (end) return;
  }
}

ScreenedBlocks::Block& ScreenedBlocks::Next() {
  Slot& slot = slots_[next_ % kSlots];
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return slot.index == next_ && slot.ready; });
  ++next_;
  return slot.block;
}

void ScreenedBlocks::Release(Block& block) {
  for (Slot& slot : slots_) {
    if (&slot.block != &block) continue;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot.ready = false;
      slot.index += kSlots;
    }
    changed_.notify_all();
    return;
  }
}

}  // namespace quornel::cli
