// Runs the two halves of a filter run: one reads and decodes blocks of text,
// the other cuts them into pieces and filters, encodes and writes those.
// With `overlap` the first half runs on a second thread, at most a few
// blocks ahead, so reading and decoding the next block overlaps filtering
// this one; memory stays bounded by those few blocks. Blocks change hands by
// swapping buffers, never by copying. The plug-in is only ever called from
// the calling thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quornel::engine {

// A block of decoded text: the first `size` units of `units`, whose storage
// is kept from use to use (never cleared, only grown).
struct Block {
  std::u16string units;
  std::size_t size = 0;
  // What came so far is all there is for now (a pipe or a terminal gave
  // less than was asked for): the consumer writes out what it can at once
  // rather than wait for more.
  bool flush = false;
  [[nodiscard]] std::u16string_view View() const { return {units.data(), size}; }
};

// Hands a decoded block over; `block` comes back empty (with storage of
// its own, kept for reuse). False when the consuming half has stopped.
using EmitBlock = std::function<bool(Block& block)>;
// The producing half: emits every block in order; false with a message on
// failure (or with none when emit returned false).
using ProduceBlocks = std::function<bool(const EmitBlock& emit, std::string& error)>;
// The consuming half, for one block (and its flush); false with a message.
using ConsumeBlock = std::function<bool(std::u16string_view block, bool flush, std::string& error)>;

// False with the first failure of either half; the other half is stopped.
// When the consuming half fails first, `wake` is called before the
// producing half is waited for, so that a producer blocked on its input
// (a pipe that stays open) learns at once that it is to stop.
[[nodiscard]] bool RunBlocks(const ProduceBlocks& produce, const ConsumeBlock& consume,
                             bool overlap, std::string& error,
                             const std::function<void()>& wake = {});

}  // namespace quornel::engine
