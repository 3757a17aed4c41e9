// An open document's text as the client edits it, in UTF-16.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lsp/positions.h"

namespace quornel::lsp {

// One entry of didChange's contentChanges: a range and what replaces it,
// or, without a range, the whole new text.
struct TextChange {
  struct Range {
    Position start;
    Position end;
  };
  std::optional<Range> range;
  std::u16string text;
};

class TextDocument {
 public:
  explicit TextDocument(std::u16string text) : text_(std::move(text)), lines_(text_) {}

  [[nodiscard]] const std::u16string& Text() const { return text_; }
  [[nodiscard]] const LineIndex& Lines() const { return lines_; }

  // Applies the changes in order, each to the text the one before left.
  // All or nothing: when a range lies past the end of the text (or ends
  // before it starts), the text stays as it was and `error` says which.
  bool Apply(const std::vector<TextChange>& changes, PositionEncoding encoding, std::string& error);

 private:
  std::u16string text_;
  LineIndex lines_;
};

}  // namespace quornel::lsp
