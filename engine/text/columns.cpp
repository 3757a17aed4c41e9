#include "engine/text/columns.h"

#include <algorithm>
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
  // TuStringWidth reads up to a zero unit; each zero is a character of one
  // column between the pieces it counts.
  std::int64_t columns = 0;
  for (;;) {
    const std::size_t nul = text.find(u'\0');
    columns += TuStringWidth(std::u16string(text.substr(0, nul)), true);
    if (nul == std::u16string_view::npos) return columns;
    ++columns;
    text.remove_prefix(nul + 1);
  }
}

std::size_t FittingPrefix(std::u16string_view text, std::int64_t columns) {
  if (Columns(text) <= columns) return text.size();
  // The sequence walk reads up to a zero unit: a zero is walked as a space,
  // a base character of one column that marks after it belong to.
  std::u16string walked(text);
  std::replace(walked.begin(), walked.end(), u'\0', u' ');
  const char16_t* const begin = walked.c_str();
  const char16_t* p = begin;
  std::int64_t used = 0;
  while (*p != 0) {
    const char16_t* next = TuStrNextCCS(p);
    if (next == p) ++next;  // never stands still
    const std::int64_t width = SequenceColumns(std::u16string_view(p, static_cast<std::size_t>(next - p)));
    if (used + width > columns) break;
    used += width;
    p = next;
  }
  return static_cast<std::size_t>(p - begin);
}

}  // namespace quornel::engine
