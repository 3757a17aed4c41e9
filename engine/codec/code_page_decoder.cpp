#include "engine/codec/text_codec.h"

#include <algorithm>

#include "platform/code_page_stream.h"

namespace quornel::engine {

// The platform decoder says only that a piece failed, not where; the error
// is found again by replaying from a state known to be good.
bool Decoder::FeedCodePage(std::string_view bytes, bool last, std::u16string& out,
                           std::size_t& size, std::string& error) {
  out.resize(size);  // the platform's decoders append
  const bool ok = FeedCodePageAppending(bytes, last, out, error);
  size = out.size();
  return ok;
}

bool Decoder::FeedCodePageAppending(std::string_view bytes, bool last, std::u16string& out,
                                    std::string& error) {
  if (page_ == nullptr) {
    error = "code page " + std::to_string(codePage_) + " cannot be read";
    return false;
  }
  // The locator gets all it has not had but the last few bytes: a failure
  // may lie in a character begun in them (the longest is an escape sequence
  // and a pair), and the replay must start before it. replay_ so stays
  // about one read long.
  constexpr std::size_t kKeep = 16;
  if (replay_.size() > kKeep) {
    const std::size_t give = replay_.size() - kKeep;
    scratch_.clear();
    (void)locator_->Feed(std::string_view(replay_).substr(0, give), false, scratch_);
    replay_.erase(0, give);
    replayOffset_ += give;
    restOffset_ = replayOffset_ - locator_->Held();
  }
  const std::uint64_t callStart = replayOffset_ + replay_.size();
  replay_.append(bytes);
  const std::size_t start = out.size();
  if (page_->Feed(bytes, last, out) &&
      (allowNul_ || std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), u'\0') == out.end())) {
    return true;
  }
  out.resize(start);
  return LocateCodePageError(last, callStart, out, error);
}

// Feeds the locator the bytes the converter failed on one at a time. The
// trouble starts where the decoder last stood between characters (after a
// whole character or escape sequence), which depends on the bytes alone,
// not on how they came in pieces.
// The fault spans from there to the byte that showed it, or to the end of
// the input when that cut a character short. What the replay reads before
// it from bytes of this call (from `callStart` on) goes to `out`, as the
// other decoders leave the text before a fault.
bool Decoder::LocateCodePageError(bool last, std::uint64_t callStart, std::u16string& out,
                                  std::string& error) {
  const std::string where = "code page " + std::to_string(codePage_);
  std::uint64_t boundary = restOffset_;
  const std::uint64_t inputEnd = replayOffset_ + replay_.size();
  std::u16string units;
  // 1: failed (error set), 0: went on.
  const auto step = [&](std::string_view bytes, bool end, std::uint64_t next) -> int {
    units.clear();
    if (!locator_->Feed(bytes, end, units)) {
      (void)Fail(end ? "ill-formed input in " + where + " (the input ends inside a character)"
                     : "ill-formed input in " + where,
                 boundary, std::max(next, boundary + 1), error);
      return 1;
    }
    if (!allowNul_ && units.find(u'\0') != std::u16string::npos) {
      (void)Fail("NUL character", boundary, next, error);
      return 1;
    }
    if (locator_->Held() == 0) boundary = next;
    if (next > callStart) out.append(units);
    return 0;
  };
  for (std::size_t i = 0; i < replay_.size(); ++i) {
    if (step(std::string_view(replay_).substr(i, 1), false, replayOffset_ + i + 1) != 0) {
      // An ASCII byte that ends a sequence short is no part of the fault:
      // reading goes on with it (82 7F is a broken pair, then DEL).
      const std::uint64_t at = replayOffset_ + i;
      if (at > fault_.start && static_cast<unsigned char>(replay_[i]) < 0x80) fault_.end = at;
      return false;
    }
  }
  if (last && step({}, true, inputEnd) != 0) return false;
  // The replay disagrees: not expected.
  return Fail("cannot decode the input in " + where, boundary, inputEnd, error);
}

}  // namespace quornel::engine
