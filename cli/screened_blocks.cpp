/*
 * Hands out a regular file's blocks in order from two threads: the caller fills the even-numbered
 * ones itself in Next, and the reader thread fills the odd ones, each in one of kSlots slots that
 * Release frees for the block kSlots further on. Fill maps a block from a window when it lies
 * within the size seen at construction, or else reads it after kHeadroom bytes of storage, then
 * screens it. mutex_ guards slot indexes, ready flags and windows, and changed_ wakes whichever
 * side waits; blocks are expected back in the order given.
 */
#include "cli/screened_blocks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "cli/mapped_pages.h"
#include "cli/system.h"

namespace quornel::cli {

bool ScreenedBlocks::Changed() { return mapped::Changed(); }

const char* ScreenedBlocks::Block::WithHeld(const std::string& held, std::string& joined) {
  // In the window, the bytes just before a mapped block are the held ones, so stepping back over
  // them needs no copy: 10 held bytes with room 4196 give mapped - 10.
  if (mapped != nullptr && held.size() <= room) return mapped - held.size();
  if (mapped == nullptr && held.size() <= kHeadroom) {
    // Copied to the end of the headroom, right before the block's bytes: 100 held bytes fill
    // storage[3996..4095].
    char* data = storage.get() + kHeadroom - held.size();
    std::memcpy(data, held.data(), held.size());
    return data;
  }
  // More held bytes than room, so both are copied; the pointer lasts only while `joined` is
  // unchanged.
  joined.assign(held).append(Bytes(), size);
  return joined.data();
}

ScreenedBlocks::ScreenedBlocks(int fd, std::uint64_t start, std::size_t blockBytes,
                               const engine::ChangeScreen& screen)
    : fd_(fd), start_(start), blockBytes_(blockBytes), screen_(screen), slots_(kSlots) {
  static_assert(kWindowSlots == mapped::kSlots);
  struct stat info {};
  // Mapping happens only when a whole block lies past `start` and mapped::Arm succeeds; otherwise
  // mappable_ stays 0 and every block is read.
  if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) >= start + blockBytes && mapped::Arm()) {
    pageBytes_ = mapped::Granularity();
    mappable_ = static_cast<std::uint64_t>(info.st_size);
  }
  // Slot s is first free for block s: the caller fills blocks 0 and 2, the reader 1 and 3.
  for (std::size_t s = 0; s < kSlots; ++s) slots_[s].index = s;
  // Started last, once every member the thread reads is set.
  reader_ = std::thread([this] { Read(); });
}

ScreenedBlocks::~ScreenedBlocks() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Joined before the windows are unmapped, since the reader may be filling a block from one of
  // them.
  reader_.join();
  for (Window& window : windows_) Unmap(window);
  if (mappable_ != 0) mapped::Disarm();
}

void ScreenedBlocks::Unmap(Window& window) {
  if (window.map != nullptr) mapped::Unmap(window.map, window.bytes, window.index % kWindowSlots);
  window = Window{};
}

const char* ScreenedBlocks::Map(std::uint64_t index, std::size_t& room) {
  const std::uint64_t offset = start_ + index * blockBytes_;
  // A block reaching past the size at open is read, never mapped, so a short last block is always
  // read.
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
    // from moves back at least kHeadroom and stays page-aligned: start 100, blockBytes 65536,
    // 4096-byte pages and w 1 give first 1048676, from 1044480, and room 4196 for block 16.
    from = from >= kHeadroom ? (from - kHeadroom) / pageBytes_ * pageBytes_ : 0;
    char* map = mapped::Map(fd_, from, end - from, w % kWindowSlots);
    // The window keeps index w with no map, so its other blocks return null at the next check and
    // are read too.
    if (map == nullptr) return nullptr;  // read instead
    window.map = map;
    window.bytes = end - from;
    window.from = from;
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
    // pread may return fewer bytes than asked; a 0 before blockBytes_ leaves a short block at the
    // file's end.
    while (block.size < blockBytes_) {
      const std::ptrdiff_t n = ReadAt(fd_, bytes + block.size, blockBytes_ - block.size, block.offset + block.size);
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
  // Slot 1 holds block 1, then block 5 once block 1 is released and the slot's index moves on by
  // kSlots.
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
    // A short or failed block is the last one; no block follows it.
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
      // Only the block that ends where the window's map ends unmaps it, such as block 15, the last
      // of window 0.
      if (block.mapped != nullptr && window.index == w &&
          block.offset + blockBytes_ == window.from + window.bytes) {
        Unmap(window);
      }
      block.mapped = nullptr;
      slot.ready = false;
      // Frees the slot for the block kSlots later, which the reader may be waiting for.
      slot.index += kSlots;
    }
    changed_.notify_all();
    return;
  }
}

}  // namespace quornel::cli
