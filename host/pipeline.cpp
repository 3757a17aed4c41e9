/*
 * Runs a producing half and a consuming half of a filter run, either in turn on one thread or
 * overlapped with the producer on a second thread. In overlapped mode a Handover passes reusable
 * strings around a fixed pool: the producer fills a free slot with Put, the consumer takes it with
 * Take and returns it with Give. Close records how the producer ended, and Stop releases a
 * producer blocked in Put. In both modes the consumer's failure is reported before the producer's.
 */
#include "host/pipeline.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quornel::host {
namespace {

// Pieces in flight: one being filled, one waiting, one being filtered.
constexpr std::size_t kSlots = 3;

// Copies `piece` into `slot`, whose storage is reused from piece to piece;
// c_str() then gives the terminated text.
void Fill(std::u16string& slot, std::u16string_view piece) { slot.assign(piece); }

// The consumer runs inside emit on this thread, so each piece is filtered before the next one is
// read.
bool RunInTurn(const ProducePieces& produce, const ConsumePiece& consume, std::string& error) {
  std::u16string slot;
  std::string consumeError;
  bool consumed = true;
  const bool produced = produce(
      [&](std::u16string_view piece) {
        Fill(slot, piece);
        consumed = consume(std::u16string_view(slot.c_str(), slot.size()), consumeError);
        return consumed;
      },
      error);
  // When consume fails, produce ends without a message of its own, so the consumer's message is
  // the one reported.
  if (!consumed) {
    error = consumeError;
    return false;
  }
  return produced;
}

// Each of the kSlots strings moves from free_ to the producer, then to full_, to the consumer and
// back to free_. At most three pieces exist at once.
class Handover {
 public:
  Handover() : free_(kSlots) {}

  // Producer side: false once the consumer has stopped.
  bool Put(std::u16string_view piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) return false;
    std::u16string slot = std::move(free_.back());
    free_.pop_back();
    lock.unlock();
    Fill(slot, piece);  // outside the lock: the consumer goes on meanwhile
    lock.lock();
    full_.push_back(std::move(slot));
    changed_.notify_all();
    // Stop may arrive while the slot is being filled; the piece is then queued, but the consumer
    // never takes it.
    return !stopped_;
  }
  void Close(bool ok, std::string error) {
    std::lock_guard lock(mutex_);
    closed_ = true;
    producedOk_ = ok;
    producerError_ = std::move(error);
    changed_.notify_all();
  }

  // Consumer side: false when no piece will come.
  bool Take(std::u16string& slot) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !full_.empty(); });
    // Pieces already queued are still handed out after Close; Take fails only when the queue is
    // closed and empty.
    if (full_.empty()) return false;
    slot = std::move(full_.front());
    full_.pop_front();
    return true;
  }
  void Give(std::u16string slot) {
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
  std::vector<std::u16string> free_;
  std::deque<std::u16string> full_;
  bool stopped_ = false;
  bool closed_ = false;
  bool producedOk_ = false;
  std::string producerError_;
};

bool RunOverlapped(const ProducePieces& produce, const ConsumePiece& consume, std::string& error) {
  Handover handover;
  std::thread producer([&] {
    std::string failure;
    bool ok = false;
    try {
      ok = produce([&](std::u16string_view piece) { return handover.Put(piece); }, failure);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "reading failed";
    }
    // Close runs even after an exception, so Take never waits forever.
    handover.Close(ok, std::move(failure));
  });
  bool ok = true;
  std::u16string slot;
  try {
    while (handover.Take(slot)) {
      if (!consume(std::u16string_view(slot.c_str(), slot.size()), error)) {
        ok = false;
        break;
      }
      handover.Give(std::move(slot));
    }
  } catch (...) {
    // Stop must come before join, or a producer waiting in Put for a free slot would never wake.
    handover.Stop();
    producer.join();
    throw;
  }
  handover.Stop();
  producer.join();
  if (!ok) return false;
  // The producer's outcome is read only after join, and only when every consume call succeeded.
  return handover.ProducedOk(error);
}

}  // namespace

bool RunPieces(const ProducePieces& produce, const ConsumePiece& consume, bool overlap,
               std::string& error) {
  return overlap ? RunOverlapped(produce, consume, error) : RunInTurn(produce, consume, error);
}

}  // namespace quornel::host
