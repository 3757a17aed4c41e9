// A regular file read in blocks by two threads at once, each screening the
// blocks it reads for what the filter may change.
//
// Passing UTF-8 through costs two walks over every byte: the system's copy
// into the buffer and the screen. On one thread they take about twice what
// `cat` takes; here the caller reads and screens every other block itself
// when it asks for it, a second thread the blocks between, and the caller
// takes them in order, their screened stretches with them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
    // kHeadroom bytes, then the block's.
    std::unique_ptr<char[]> storage;
    char* Bytes() { return storage.get() + kHeadroom; }
    std::size_t size = 0;      // fewer than the block size: the file ends here
    std::uint64_t offset = 0;  // in the file
    int error = 0;             // errno of a read that failed
    // The stretches the screen passes (ScreenAhead), as places in Bytes().
    std::vector<engine::KnownClean> clean;
  };

  // Reads fd from `start` on, `blockBytes` at a time (pread: the file's
  // position stays where it was).
  ScreenedBlocks(int fd, std::uint64_t start, std::size_t blockBytes, const engine::ChangeScreen& screen);
  ~ScreenedBlocks();
  ScreenedBlocks(const ScreenedBlocks&) = delete;
  ScreenedBlocks& operator=(const ScreenedBlocks&) = delete;

  // The next block, in the file's order, once it is read and screened (by
  // the caller itself for every other one); it stays the caller's until
  // Release. After a block that is short or failed there is none.
  Block& Next();
  void Release(Block& block);

 private:
  static constexpr std::size_t kSlots = 4;
  // Text with more hits than this in a block is screened on by the caller.
  static constexpr std::size_t kMostStretches = 1024;
  struct Slot {
    Block block;
    std::uint64_t index = 0;  // of the block the slot holds or is free for
    bool ready = false;
  };
  // Reads and screens block `index` into `block`.
  void Fill(Block& block, std::uint64_t index);
  // The second thread: the odd blocks.
  void Read();

  int fd_;
  std::uint64_t start_;
  std::size_t blockBytes_;
  const engine::ChangeScreen& screen_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::uint64_t next_ = 0;  // the block Next gives
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace quornel::cli
