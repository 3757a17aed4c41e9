// Cuts a stream of UTF-16 text into pieces the filters give the same result
// for, one at a time, as for the whole text: pieces end after a line feed,
// and a line longer than a bound is cut before a character no filter joins
// to what precedes it. A piece is handed over where it lies in the
// chunker's buffer, followed in memory by a zero unit, so it can go to the
// plug-in as it is.
//
// Each unit is looked at once at most (for line feeds, in the last stretch
// of what came; from the end back for the last safe cut), so the time is
// linear in the text; the buffer holds at
// most a long line's bound and a block, unless a line offers no safe cut at
// all (a run of combining marks), which is held until one comes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quornel::engine {

class Chunker {
 public:
  using Sink = std::function<bool(std::u16string_view piece)>;

  // Pieces of about `target` units; a line longer than `longLine` units is
  // cut at a point where no filter looks across.
  Chunker(std::size_t target, std::size_t longLine, Sink sink)
      : target_(target), longLine_(longLine), sink_(std::move(sink)) {}

  // The buffer new text is decoded into; call Flush after adding to it.
  // Text is only ever added at its end.
  std::u16string& Buffer() { return buffer_; }
  [[nodiscard]] bool Flush();
  // Flush, then hands over every whole line there is, however short: for
  // input that comes a line at a time (a pipe, a terminal), which is to be
  // filtered as it comes.
  [[nodiscard]] bool FlushLines();
  [[nodiscard]] bool Finish();

  // Whether a piece may end before text[i] (0 < i < size): text[i] begins a
  // character that is no mark, has canonical combining class 0 and composes
  // with nothing before it (a normalization boundary for NFC and NFD), so
  // neither normalization nor a filter of single characters reaches across.
  [[nodiscard]] static bool CutsCleanlyBefore(std::u16string_view text, std::size_t i);
  // The same for a code point: whether a piece may end before it.
  [[nodiscard]] static bool CleanStart(char32_t c);
  // A long line is cut at least this far before the buffer's end.
  static constexpr std::size_t kKeptBack = 32;
  // The last such place at or after `from` (and after 0), or 0 if none.
  [[nodiscard]] static std::size_t SafeCut(std::u16string_view text, std::size_t from = 0);

 private:
  bool Hand(std::size_t cut);
  void Look();
  void Drop(std::size_t cut);

  std::size_t target_;
  std::size_t longLine_;
  Sink sink_;
  std::u16string buffer_;
  std::size_t lineEnd_ = 0;   // after the buffer's last line feed, or 0
  std::size_t seen_ = 0;      // units looked at for line feeds
  std::size_t safe_ = 0;      // the last safe cut found, or 0
  std::size_t safeSeen_ = 0;  // places before this were looked at for safe cuts
};

}  // namespace quornel::engine
