#include "lsp/text_document.h"

#include <utility>

namespace quornel::lsp {
namespace {

std::string Shown(Position p) { return std::to_string(p.line) + ":" + std::to_string(p.character); }

}  // namespace

bool TextDocument::Apply(const std::vector<TextChange>& changes, PositionEncoding encoding, std::string& error) {
  // What each applied change took out, to put back if a later one fails.
  struct Undo {
    std::size_t at;
    std::size_t inserted;
    std::u16string removed;
  };
  std::vector<Undo> undo;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const TextChange& change = changes[i];
    std::size_t begin = 0, end = text_.size();
    if (change.range) {
      const std::optional<std::size_t> b = OffsetOf(text_, lines_, change.range->start, encoding);
      const std::optional<std::size_t> e = OffsetOf(text_, lines_, change.range->end, encoding);
      if (!b || !e || *e < *b) {
        error = "change " + std::to_string(i + 1) + " of " + std::to_string(changes.size()) + ": the range " +
                Shown(change.range->start) + "-" + Shown(change.range->end) +
                (!b || !e ? " lies past the document's " + std::to_string(lines_.LineCount()) + " lines"
                          : " ends before it starts");
        for (auto u = undo.rbegin(); u != undo.rend(); ++u) text_.replace(u->at, u->inserted, u->removed);
        if (!undo.empty()) lines_.Reset(text_);
        return false;
      }
      begin = *b;
      end = *e;
    }
    if (i + 1 < changes.size()) undo.push_back({begin, change.text.size(), text_.substr(begin, end - begin)});
    text_.replace(begin, end - begin, change.text);
    lines_.Reset(text_);
  }
  return true;
}

}  // namespace quornel::lsp
