// Output written in order while the stretches of it that only need to be
// decoded and encoded (text the filter leaves alone, into another encoding)
// are made by two threads at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "cli/output.h"
#include "engine/codec/text_codec.h"

namespace quornel::cli {

class OrderedOutput {
 public:
  // Encodes into `encoding` (`codePage` for a code page), which must be
  // context-free (Encoder::ContextFree).
  OrderedOutput(Output& output, engine::Encoding encoding, std::uint32_t codePage);
  ~OrderedOutput();
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  // Queues UTF-8 text (whole characters, which stay where they are until
  // Drain) to be decoded and encoded, in pieces the threads share.
  void Transcode(std::string_view utf8);
  // Queues bytes made already.
  void Add(std::string_view bytes);
  // How many pieces have been queued so far: a mark Drain may stop at.
  [[nodiscard]] std::uint64_t Mark() const { return queued_; }
  // Writes what is queued before `mark` (all of it by default), in order,
  // making pieces itself while it waits. False with the message of the
  // first piece or write that failed.
  [[nodiscard]] bool Drain(std::string& error, std::uint64_t mark = UINT64_MAX);
  // What the pieces' encoders wrote as substitutes.
  [[nodiscard]] std::uint64_t Substitutes() const;

 private:
  struct Piece {
    std::string_view in;  // UTF-8 to make, or empty
    std::string out;
    bool taken = false;
    bool done = false;
    bool failed = false;
    std::string error;
  };
  struct Maker {
    Maker(engine::Encoding encoding, std::uint32_t codePage)
        : decoder(engine::Encoding::Utf8, 0), encoder(encoding, codePage) {}
    engine::Decoder decoder;
    engine::Encoder encoder;
    std::u16string units;
  };
  // Whether a piece is there that no thread has taken (untaken_ moved on to
  // the first). Called with the lock held.
  bool AnyUntaken();
  // Makes the next piece no thread has taken; false when there is none.
  // Called with the lock held, which it lets go of while it works.
  bool MakeOne(std::unique_lock<std::mutex>& lock, Maker& maker);
  void Help();

  Output& output_;
  std::unique_ptr<Maker> makers_[2];  // the caller's and the helper's
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> pieces_;
  std::size_t untaken_ = 0;  // the first piece no thread has taken
  std::uint64_t queued_ = 0;   // pieces queued so far
  std::uint64_t written_ = 0;  // pieces written (the first in pieces_)
  bool stopping_ = false;
  std::thread helper_;
};

}  // namespace quornel::cli
