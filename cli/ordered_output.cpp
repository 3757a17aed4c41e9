/*
 * Splits UTF-8 into pieces of about 64 KiB and queues them in pieces_, behind bytes Add queues
 * ready-made. The helper thread (Help) and Drain both call MakeOne, each with its own Maker.
 * MakeOne takes the next untaken piece and decodes and encodes it with the lock let go. Drain
 * writes pieces from the front in queue order. mutex_ guards the queue and the counters, and
 * changed_ wakes whichever side is waiting.
 */
#include "cli/ordered_output.h"

#include <algorithm>
#include <new>

#include "cli/i18n.h"

namespace quornel::cli {
namespace {

// Pieces of about this size share the work between the threads.
constexpr std::size_t kPieceBytes = 64 << 10;

}  // namespace

// Every Maker is built before the helper starts, since Help uses makers_[1] at once.
OrderedOutput::OrderedOutput(Output& output, engine::Encoding encoding, std::uint32_t codePage)
    : output_(output) {
  for (auto& maker : makers_) maker = std::make_unique<Maker>(encoding, codePage);
  helper_ = std::thread([this] { Help(); });
}

OrderedOutput::~OrderedOutput() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so the helper's wait predicate sees it; pieces still untaken are then
    // never made.
    stopping_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

void OrderedOutput::Transcode(std::string_view utf8) {
  while (!utf8.empty()) {
    // Backs off continuation bytes so each piece starts a character: with a 3-byte character at
    // 65535, cut 65536 becomes 65535.
    std::size_t cut = std::min(utf8.size(), kPieceBytes);
    // Before a character's first byte.
    while (cut < utf8.size() && cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) cut = utf8.size();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Only a view is kept: the caller's bytes must outlive Drain.
      pieces_.emplace_back().in = utf8.substr(0, cut);
      ++queued_;
    }
    changed_.notify_all();
    utf8.remove_prefix(cut);
  }
}

void OrderedOutput::Add(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Piece& piece = pieces_.emplace_back();
  ++queued_;
  piece.out.assign(bytes);
  piece.taken = piece.done = true;
}

bool OrderedOutput::AnyUntaken() {
  while (untaken_ < pieces_.size() && pieces_[untaken_].taken) ++untaken_;
  return untaken_ < pieces_.size();
}

bool OrderedOutput::MakeOne(std::unique_lock<std::mutex>& lock, Maker& maker) {
  if (!AnyUntaken()) return false;
  // The reference stays valid while unlocked: emplace_back keeps deque references, and Drain pops
  // only done pieces.
  Piece& piece = pieces_[untaken_++];
  piece.taken = true;
  lock.unlock();
  bool ok = false;
  try {
    std::size_t size = 0;
    std::string_view bytes;
    ok = maker.decoder.FeedInto(piece.in, maker.units, size, piece.error) &&
         maker.encoder.Encode(std::u16string_view(maker.units.data(), size), bytes, piece.error);
    piece.out.assign(bytes);
  } catch (const std::bad_alloc&) {
    piece.error = _("out of memory");  // a thread of its own: nothing may leave it
  }
  lock.lock();
  piece.done = true;
  piece.failed = !ok;
  changed_.notify_all();
  return true;
}

void OrderedOutput::Help() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || AnyUntaken(); });
    if (stopping_) return;
    MakeOne(lock, *makers_[1]);
  }
}

bool OrderedOutput::Drain(std::string& error, std::uint64_t mark) {
  std::unique_lock<std::mutex> lock(mutex_);
  bool ok = true;
  while (!pieces_.empty() && written_ < mark) {
    Piece& first = pieces_.front();
    if (!first.done) {
      // Make a piece further on meanwhile, or wait for the helper's.
      if (!MakeOne(lock, *makers_[0])) changed_.wait(lock, [&] { return first.done; });
      continue;
    }
    // After a failure, later pieces are still popped but not written, so `error` keeps the first
    // message.
    if (ok && first.failed) {
      ok = false;
      error = first.error;
    }
    const std::string out = std::move(first.out);
    pieces_.pop_front();
    ++written_;
    // Popping the front shifts every index down by one.
    if (untaken_ > 0) --untaken_;
    if (ok) {
      lock.unlock();
      ok = output_.Write(out, error);
      lock.lock();
    }
  }
  return ok;
}

std::uint64_t OrderedOutput::Substitutes() const {
  return makers_[0]->encoder.Substitutes() + makers_[1]->encoder.Substitutes();
}

}  // namespace quornel::cli
