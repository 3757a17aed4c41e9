#include "lsp/positions.h"

#include <algorithm>

namespace quornel::lsp {
namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The UTF-16 units of the character at `at` (2 for a surrogate pair) and
// what it counts in `encoding`. A lone surrogate goes out as U+FFFD, three
// UTF-8 bytes.
void CharacterAt(std::u16string_view text, std::size_t at, PositionEncoding encoding, std::size_t& units,
                 std::size_t& counts) {
  const char16_t u = text[at];
  const bool pair = IsHigh(u) && at + 1 < text.size() && IsLow(text[at + 1]);
  units = pair ? 2 : 1;
  switch (encoding) {
    case PositionEncoding::kUtf16:
      counts = units;
      break;
    case PositionEncoding::kUtf32:
      counts = 1;
      break;
    case PositionEncoding::kUtf8:
      counts = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
      break;
  }
}

}  // namespace

std::optional<PositionEncoding> ParsePositionEncoding(std::string_view name) {
  if (name == "utf-8") return PositionEncoding::kUtf8;
  if (name == "utf-16") return PositionEncoding::kUtf16;
  if (name == "utf-32") return PositionEncoding::kUtf32;
  return std::nullopt;
}

const char* PositionEncodingName(PositionEncoding encoding) {
  switch (encoding) {
    case PositionEncoding::kUtf8:
      return "utf-8";
    case PositionEncoding::kUtf32:
      return "utf-32";
    case PositionEncoding::kUtf16:
      break;
  }
  return "utf-16";
}

void LineIndex::Reset(std::u16string_view text) {
  starts_.assign(1, 0);
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    if (u > u'\r') continue;  // the common case: no break below U+000E but these two
    if (u == u'\n') {
      starts_.push_back(i + 1);
    } else if (u == u'\r') {
      if (i + 1 < n && text[i + 1] == u'\n') ++i;
      starts_.push_back(i + 1);
    }
  }
}

std::size_t LineIndex::LineEnd(std::u16string_view text, std::size_t line) const {
  if (line + 1 >= starts_.size()) return text.size();
  std::size_t end = starts_[line + 1] - 1;
  if (text[end] == u'\n' && end > starts_[line] && text[end - 1] == u'\r') --end;
  return end;
}

std::size_t LineIndex::LineOf(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
}

std::optional<std::size_t> OffsetOf(std::u16string_view text, const LineIndex& lines, Position position,
                                    PositionEncoding encoding) {
  if (position.line >= lines.LineCount()) return std::nullopt;
  const std::size_t start = lines.LineStart(position.line);
  const std::size_t end = lines.LineEnd(text, position.line);
  if (encoding == PositionEncoding::kUtf16) {
    std::size_t at = start + std::min(position.character, end - start);
    if (at > start && at < end && IsLow(text[at]) && IsHigh(text[at - 1])) --at;
    return at;
  }
  std::size_t at = start;
  std::size_t counted = 0;
  while (at < end) {
    std::size_t units = 0, counts = 0;
    CharacterAt(text, at, encoding, units, counts);
    if (counted + counts > position.character) break;
    counted += counts;
    at += units;
  }
  return at;
}

Position PositionFinder::At(std::size_t offset) {
  offset = std::min(offset, text_.size());
  const bool onLine = offset >= offset_ && (line_ + 1 >= lines_.LineCount() || offset < lines_.LineStart(line_ + 1));
  if (!onLine) {
    line_ = lines_.LineOf(offset);
    offset_ = lines_.LineStart(line_);
    character_ = 0;
  }
  if (encoding_ == PositionEncoding::kUtf16) {
    character_ += offset - offset_;
    offset_ = offset;
    return {line_, character_};
  }
  while (offset_ < offset) {
    std::size_t units = 0, counts = 0;
    CharacterAt(text_, offset_, encoding_, units, counts);
    offset_ += units;
    character_ += counts;
  }
  return {line_, character_};
}

}  // namespace quornel::lsp
