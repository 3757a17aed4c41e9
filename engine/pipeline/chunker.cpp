#include "engine/pipeline/chunker.h"

#include <algorithm>

#include "platform/unicode_properties.h"
#include "platform/unicode_text.h"

namespace quornel::engine {

namespace {

// ASCII letters, kana and the common ideographs answer without a property
// lookup: each is a boundary of both normalization forms and no mark.
bool SurelyClean(char16_t u) {
  return (u >= 0x20 && u < 0x7F) || (u >= 0x3041 && u <= 0x3096) ||
         (u >= 0x30A1 && u <= 0x30FA) || (u >= 0x4E00 && u <= 0x9FFF) ||
         (u >= 0xAC00 && u <= 0xD7A3);  // Hangul syllables: a trailing jamo may follow, never precede
}

bool CleanCodePoint(char32_t c) {
  return !platform::IsMark(c) && platform::HasBoundaryBefore(platform::NormalForm::kC, c) &&
         platform::HasBoundaryBefore(platform::NormalForm::kD, c);
}

}  // namespace

bool Chunker::CleanStart(char32_t c) { return (c < 0x10000 && SurelyClean(static_cast<char16_t>(c))) || CleanCodePoint(c); }

bool Chunker::CutsCleanlyBefore(std::u16string_view text, std::size_t i) {
  if (i == 0 || i >= text.size()) return false;
  const char16_t u = text[i];
  if (SurelyClean(u)) return true;
  if (platform::IsLowSurrogate(u)) return false;  // never between the halves of a pair
  if (platform::IsHighSurrogate(u)) {
    if (i + 1 >= text.size()) return false;  // its other half may come next
    if (platform::IsLowSurrogate(text[i + 1])) {
      return CleanCodePoint(0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
    }
  }
  return CleanCodePoint(u);
}

std::size_t Chunker::SafeCut(std::u16string_view text, std::size_t from) {
  for (std::size_t i = text.size(); i-- > std::max<std::size_t>(from, 1);) {
    if (CutsCleanlyBefore(text, i)) return i;
  }
  return 0;
}

// Takes in what was added since the last look: the last line feed in its
// final stretch, found from its end. A line feed further back is not looked
// for: a cut after one is only tidier than a safe cut inside a line, and
// scanning the whole of a long line for one cost more than the filter.
void Chunker::Look() {
  constexpr std::size_t kLookBack = 1 << 12;
  if (buffer_.size() <= seen_) return;
  const std::size_t from = std::max(seen_, buffer_.size() > kLookBack ? buffer_.size() - kLookBack : 0);
  const std::size_t found = std::u16string_view(buffer_).substr(from).rfind(u'\n');
  if (found != std::u16string_view::npos) lineEnd_ = from + found + 1;
  seen_ = buffer_.size();
}

bool Chunker::Flush() {
  Look();
  while (buffer_.size() >= target_) {
    std::size_t cut = lineEnd_;
    if (cut == 0) {
      if (buffer_.size() < longLine_) return true;  // wait for the line's end
      // The last safe cut among the places not looked at yet, else the one
      // found before. The last kKeptBack units are left for the next look: the
      // next block is copied in after what stays, and a copy that lands a
      // few bytes past where its source lies in the page (both buffers are
      // page-aligned allocations) runs at a third of its speed (4K aliasing),
      // so at least a cache line's worth stays. The last unit looked at is
      // looked at again, should it be the first half of a pair.
      const std::size_t end = buffer_.size() > kKeptBack ? buffer_.size() - kKeptBack : buffer_.size();
      const std::size_t found = SafeCut(std::u16string_view(buffer_).substr(0, end), safeSeen_);
      if (found != 0) safe_ = found;
      safeSeen_ = std::max(safeSeen_, end - 1);
      cut = safe_;
      if (cut == 0) return true;  // nowhere safe yet; keep reading
    }
    if (!Hand(cut)) return false;
    Drop(cut);
  }
  return true;
}

// The first `cut` units are gone; what was found past them moves with the
// rest.
void Chunker::Drop(std::size_t cut) {
  buffer_.erase(0, cut);
  lineEnd_ = lineEnd_ > cut ? lineEnd_ - cut : 0;
  seen_ -= cut;
  safe_ = safe_ > cut ? safe_ - cut : 0;
  safeSeen_ = safeSeen_ > cut ? safeSeen_ - cut : 0;
}

bool Chunker::FlushLines() {
  if (!Flush()) return false;
  if (lineEnd_ == 0) return true;
  const std::size_t cut = lineEnd_;
  const bool ok = Hand(cut);
  Drop(cut);
  return ok;
}

bool Chunker::Finish() {
  if (!Flush()) return false;
  if (buffer_.empty()) return true;
  const bool ok = Hand(buffer_.size());
  Drop(buffer_.size());
  return ok;
}

// The piece goes out where it lies, with a zero unit written after it for
// the call and the unit it covered put back.
bool Chunker::Hand(std::size_t cut) {
  const char16_t covered = buffer_[cut];  // the terminator when cut is the size
  buffer_[cut] = u'\0';
  const bool ok = sink_(std::u16string_view(buffer_.data(), cut));
  buffer_[cut] = covered;
  return ok;
}

}  // namespace quornel::engine
