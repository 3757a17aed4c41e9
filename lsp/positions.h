// Positions as the protocol counts them: a line, and an offset into it in
// UTF-8 bytes, UTF-16 units or code points, whichever client and server
// agreed on at initialize. Documents are kept in UTF-16 (what the check
// rules scan), so every position that comes in or goes out is converted.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quornel::lsp {

enum class PositionEncoding { kUtf8, kUtf16, kUtf32 };

// "utf-8", "utf-16", "utf-32"; none for any other name.
std::optional<PositionEncoding> ParsePositionEncoding(std::string_view name);
const char* PositionEncodingName(PositionEncoding encoding);

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
  bool operator==(const Position&) const = default;
};

// Where each line of a text starts. A line ends at LF, CR LF or a lone CR,
// the three breaks the protocol knows.
class LineIndex {
 public:
  LineIndex() = default;
  explicit LineIndex(std::u16string_view text) { Reset(text); }
  void Reset(std::u16string_view text);

  [[nodiscard]] std::size_t LineCount() const { return starts_.size(); }
  [[nodiscard]] std::size_t LineStart(std::size_t line) const { return starts_[line]; }
  // The offset of the line's break; the text's end for the last line.
  [[nodiscard]] std::size_t LineEnd(std::u16string_view text, std::size_t line) const;
  // The line `offset` lies on.
  [[nodiscard]] std::size_t LineOf(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_{0};
};

// The UTF-16 offset of `position`, or none when its line is past the last.
// A character past the end of its line stands for the line's end, as the
// protocol says; one that falls inside a character (a UTF-8 continuation
// byte, a low surrogate) for the start of that character.
std::optional<std::size_t> OffsetOf(std::u16string_view text, const LineIndex& lines, Position position,
                                    PositionEncoding encoding);

// The positions of UTF-16 offsets. It remembers where it stopped, so a run
// of increasing offsets (findings in text order) costs one walk over their
// lines, not one per offset.
class PositionFinder {
 public:
  PositionFinder(std::u16string_view text, const LineIndex& lines, PositionEncoding encoding)
      : text_(text), lines_(lines), encoding_(encoding) {}
  Position At(std::size_t offset);

 private:
  std::u16string_view text_;
  const LineIndex& lines_;
  PositionEncoding encoding_;
  std::size_t line_ = 0;
  std::size_t offset_ = 0;     // the last offset answered, on line_ ...
  std::size_t character_ = 0;  // ... and its character there
};

}  // namespace quornel::lsp
