#include "engine/codec/text_codec.h"

#include <algorithm>

#include "engine/codec/codec_messages.h"
#include "platform/code_page_stream.h"

namespace quornel::engine {

using detail::AtOffset;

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
  replay_.append(bytes);
  const std::size_t start = out.size();
  if (page_->Feed(bytes, last, out) &&
      std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), u'\0') == out.end()) {
    return true;
  }
  out.resize(start);
  error = LocateCodePageError(last);
  return false;
}

// Feeds the locator the bytes the converter failed on one at a time. The
// trouble starts where the decoder last stood between characters (after a
// whole character or escape sequence), which depends on the bytes alone,
// not on how they came in pieces.
std::string Decoder::LocateCodePageError(bool last) {
  const std::string where = "code page " + std::to_string(codePage_);
  std::uint64_t boundary = restOffset_;
  std::u16string units;
  const auto step = [&](std::string_view bytes, bool end, std::uint64_t next) -> std::string {
    units.clear();
    if (!locator_->Feed(bytes, end, units)) {
      return AtOffset(end ? "ill-formed input in " + where + " (the input ends inside a character)"
                          : "ill-formed input in " + where,
                      boundary);
    }
    if (units.find(u'\0') != std::u16string::npos) return AtOffset("NUL character", boundary);
    if (locator_->Held() == 0) boundary = next;
    return {};
  };
  for (std::size_t i = 0; i < replay_.size(); ++i) {
    std::string found = step(std::string_view(replay_).substr(i, 1), false, replayOffset_ + i + 1);
    if (!found.empty()) return found;
  }
  if (last) {
    std::string found = step({}, true, boundary);
    if (!found.empty()) return found;
  }
  return "cannot decode the input in " + where;  // the replay disagrees: not expected
}

}  // namespace quornel::engine
