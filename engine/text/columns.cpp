#include "engine/text/columns.h"

#include <string>

#include "textunits/ccs.h"
#include "textunits/width.h"

namespace quornel::engine {
namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Columns of one sequence, a code point at a time, as TuStringWidth counts.
std::int64_t SequenceColumns(std::u16string_view s) {
  std::int64_t columns = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    columns += TuIsFullWidth(static_cast<std::uint32_t>(c), true) ? 2 : 1;
  }
  return columns;
}

}  // namespace

std::int64_t Columns(std::u16string_view text) {
  return TuStringWidth(std::u16string(text), true);
}

std::size_t FittingPrefix(std::u16string_view text, std::int64_t columns) {
  // Sequences are found between the zero units (a zero ends the text the
  // sequence walk reads, and is a character of its own).
  std::u16string segment;
  std::size_t at = 0;
  std::int64_t used = 0;
  while (at < text.size()) {
    if (text[at] == u'\0') {
      if (used + 1 > columns) return at;
      ++used;
      ++at;
      continue;
    }
    const std::size_t nul = text.find(u'\0', at);
    segment.assign(text.substr(at, nul == std::u16string_view::npos ? std::u16string_view::npos : nul - at));
    const char16_t* p = segment.c_str();
    while (*p != 0) {
      const char16_t* next = TuStrNextCCS(p);
      if (next == p) ++next;  // never stands still
      const std::size_t length = static_cast<std::size_t>(next - p);
      const std::int64_t width = SequenceColumns(std::u16string_view(p, length));
      if (used + width > columns) return at;
      used += width;
      at += length;
      p = next;
    }
  }
  return at;
}

}  // namespace quornel::engine
