// A regular file taken in blocks by two threads at once, each screening the
// blocks it takes for what the filter may change.
//
// Passing UTF-8 through costs a walk over every byte: the screen. The
// caller screens every other block itself when it asks for it, a second
// thread the blocks between, and the caller takes them in order, their
// screened stretches with them.
//
// The blocks the file held when it was opened are mapped, not copied (the
// system's copy into a buffer cost as much as the screen), a window of
// kWindowBlocks at a time, each unmapped once its last block is released
// (unmapping stops both threads, so not after each block). A file cut
// short while it is mapped would end the process (SIGBUS) where a read
// meets a page that is gone: the handler maps zeros there instead and says
// so (Changed), and the caller writes nothing once it has (mapped_pages.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/pipeline/pass_through.h"

namespace quornel::cli {

class ScreenedBlocks {
 public:
  // Room before each block's bytes, for what the caller held back from the
  // block before.
  static constexpr std::size_t kHeadroom = 4096;

  struct Block {
    // kHeadroom bytes, then the block's, for a block read.
    std::unique_ptr<char[]> storage;
    // A mapped block's bytes, with `room` bytes of the file before them in
    // the window (at least kHeadroom, or all there are before it).
    const char* mapped = nullptr;
    std::size_t room = 0;
    const char* Bytes() const { return mapped != nullptr ? mapped : storage.get() + kHeadroom; }
    // The block's bytes with the `held` ones (the file's bytes just before
    // the block) before them: in place where there is room, else put
    // together in `joined`.
    const char* WithHeld(const std::string& held, std::string& joined);
    std::size_t size = 0;      // fewer than the block size: the file ends here
    std::uint64_t offset = 0;  // in the file
    int error = 0;             // errno of a read that failed
    // The stretches the screen passes (ScreenAhead), as places in Bytes().
    std::vector<engine::KnownClean> clean;
  };

  // Takes fd from `start` on, `blockBytes` at a time, mapped or read at
  // their offsets (the file's position may move: ReadAt).
  ScreenedBlocks(int fd, std::uint64_t start, std::size_t blockBytes, const engine::ChangeScreen& screen);
  ~ScreenedBlocks();
  ScreenedBlocks(const ScreenedBlocks&) = delete;
  ScreenedBlocks& operator=(const ScreenedBlocks&) = delete;

  // The next block, in the file's order, once it is taken and screened (by
  // the caller itself for every other one); it stays the caller's until
  // Release. After a block that is short or failed there is none.
  Block& Next();
  void Release(Block& block);

  // A mapped page was gone when it was read (the file was cut short): the
  // bytes read from it were zeros, not the file's.
  static bool Changed();

 private:
  static constexpr std::size_t kSlots = 4;
  static constexpr std::uint64_t kWindowBlocks = 16;
  // At most two windows are mapped at once (kSlots blocks span two).
  static constexpr std::size_t kWindowSlots = 4;
  struct Window {
    std::uint64_t index = UINT64_MAX;
    char* map = nullptr;
    std::size_t bytes = 0;
    std::uint64_t from = 0;  // the file's offset of map[0]
  };
  // Text with more hits than this in a block is screened on by the caller.
  static constexpr std::size_t kMostStretches = 1024;
  struct Slot {
    Block block;
    std::uint64_t index = 0;  // of the block the slot holds or is free for
    bool ready = false;
  };
  // Reads or maps block `index` into `block`, and screens it.
  void Fill(Block& block, std::uint64_t index);
  // Block `index`'s bytes in its window, mapped if it is not, and how many
  // of the window's are before them; null when it cannot be.
  const char* Map(std::uint64_t index, std::size_t& room);
  void Unmap(Window& window);
  // The second thread: the odd blocks.
  void Read();

  int fd_;
  std::uint64_t start_;
  std::size_t blockBytes_;
  const engine::ChangeScreen& screen_;
  // The file's size when it was opened: the blocks within it are mapped.
  std::uint64_t mappable_ = 0;
  std::uint64_t pageBytes_ = 4096;
  std::mutex mutex_;
  Window windows_[kWindowSlots];
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::uint64_t next_ = 0;  // the block Next gives
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace quornel::cli
