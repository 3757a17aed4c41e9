/*
 * Runs the reading and filtering halves of a run, either in turn on the calling thread or with
 * reading on a thread of its own. In the overlapped form a Handover moves blocks through a queue
 * of full buffers and a pool of free ones under one mutex. The producer waits while no buffer is
 * free and the consumer waits while none is full. Close, made once the producer returns or throws,
 * ends the consumer's loop, and Stop releases a waiting producer.
 */
#include "engine/pipeline/pipeline.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quornel::engine {
namespace {

// Blocks in flight: one being filled, one waiting, one being consumed.
constexpr std::size_t kSlots = 3;

bool RunInTurn(const ProduceBlocks& produce, const ConsumeBlock& consume, std::string& error) {
  std::string consumeError;
  bool consumed = true;
  const bool produced = produce(
      [&](Block& block) {
        // The consumer's message is kept apart so that whatever produce writes into `error`
        // afterwards cannot replace it.
        consumed = consume(block.View(), block.flush, consumeError);
        // The block goes back empty but keeps its storage, as EmitBlock promises.
        block.size = 0;
        block.flush = false;
        return consumed;
      },
      error);
  if (!consumed) {
    error = consumeError;
    return false;
  }
  return produced;
}

class Handover {
 public:
  Handover() : free_(kSlots) {}

  // Producer side: swaps `block` for a free buffer; false once the consumer
  // has stopped.
  bool Put(Block& block) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) return false;
    full_.push_back(std::move(block));
    // Swapping with a pooled buffer keeps the producer's storage in circulation, so no block is
    // copied.
    block = std::move(free_.back());
    free_.pop_back();
    block.size = 0;
    block.flush = false;
    changed_.notify_all();
    return true;
  }
  void Close(bool ok, std::string error) {
    std::lock_guard lock(mutex_);
    closed_ = true;
    producedOk_ = ok;
    producerError_ = std::move(error);
    changed_.notify_all();
  }

  // Consumer side: false when no block will come.
  bool Take(Block& slot) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !full_.empty(); });
    // False only once closed and drained, so every block put before Close is still consumed.
    if (full_.empty()) return false;
    slot = std::move(full_.front());
    full_.pop_front();
    return true;
  }
  void Give(Block slot) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(slot));
    changed_.notify_all();
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  [[nodiscard]] bool ProducedOk(std::string& error) {
    std::lock_guard lock(mutex_);
    if (!producedOk_) error = producerError_;
    return producedOk_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block> free_;
  std::deque<Block> full_;
  bool stopped_ = false;
  bool closed_ = false;
  bool producedOk_ = false;
  std::string producerError_;
};

bool RunOverlapped(const ProduceBlocks& produce, const ConsumeBlock& consume, std::string& error,
                   const std::function<void()>& wake) {
  Handover handover;
  std::thread producer([&] {
    std::string failure;
    bool ok = false;
    try {
      ok = produce([&](Block& block) { return handover.Put(block); }, failure);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "reading failed";
    }
    handover.Close(ok, std::move(failure));
  });
  bool ok = true;
  Block slot;
  try {
    while (handover.Take(slot)) {
      if (!consume(slot.View(), slot.flush, error)) {
        ok = false;
        break;
      }
      handover.Give(std::move(slot));
    }
  } catch (...) {
    // Stop comes before join: a producer blocked in Put would otherwise never return and join
    // would hang.
    handover.Stop();
    if (wake) wake();
    producer.join();
    throw;
  }
  handover.Stop();
  if (!ok && wake) wake();
  producer.join();
  if (!ok) return false;
  // Once the consumer has finished, the run's result is the producer's.
  return handover.ProducedOk(error);
}

}  // namespace

bool RunBlocks(const ProduceBlocks& produce, const ConsumeBlock& consume, bool overlap,
               std::string& error, const std::function<void()>& wake) {
  return overlap ? RunOverlapped(produce, consume, error, wake) : RunInTurn(produce, consume, error);
}

}  // namespace quornel::engine
