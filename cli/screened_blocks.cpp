#include "cli/screened_blocks.h"

#include <unistd.h>

#include <cerrno>
#include <new>

namespace quornel::cli {

ScreenedBlocks::ScreenedBlocks(int fd, std::uint64_t start, std::size_t blockBytes,
                               const engine::ChangeScreen& screen)
    : fd_(fd), start_(start), blockBytes_(blockBytes), screen_(screen), slots_(kSlots) {
  for (std::size_t s = 0; s < kSlots; ++s) {
    slots_[s].index = s;
    slots_[s].block.storage = std::make_unique<char[]>(kHeadroom + blockBytes);
  }
  reader_ = std::thread([this] { Read(); });
}

ScreenedBlocks::~ScreenedBlocks() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ScreenedBlocks::Fill(Block& block, std::uint64_t index) {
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
  block.clean.clear();
  if (block.error != 0) return;
  try {
    engine::ScreenAhead(reinterpret_cast<const unsigned char*>(bytes), block.size, screen_, kMostStretches,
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
      slot.ready = false;
      slot.index += kSlots;
    }
    changed_.notify_all();
    return;
  }
}

}  // namespace quornel::cli
