/*
 * Breaks UTF-16 text into terminal cells. Surrogate pairs are joined into one code point, and
 * zero-width marks are added to the drawn cell before them. A unit the terminal gives a negative
 * width, or a lone surrogate half, becomes a bracketed hex code. DisplayWidth sums the widths of
 * the cells, and CodePointLabel names one character.
 */
#include "plugin/framework/display_text.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_terminal.h"

namespace quornel::vcl {
namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::u32string Bracketed(char32_t c) {
  char buffer[16];
  // At least four hex digits: 0x1F600 gives "<1F600>", which takes seven columns.
  std::snprintf(buffer, sizeof buffer, "<%04X>", static_cast<unsigned>(c));
  return std::u32string(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

std::vector<DisplayCell> LayoutCells(std::u16string_view text) {
  std::vector<DisplayCell> cells;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t begin = i;
    char32_t c = text[i++];
    bool lone = false;
    if (IsHigh(static_cast<char16_t>(c)) && i < text.size() && IsLow(text[i])) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    } else if (IsHigh(static_cast<char16_t>(c)) || IsLow(static_cast<char16_t>(c))) {
      lone = true;
    }
    const int width = lone ? -1 : platform::TerminalColumns(c);
    // A mark joins the previous cell only when that cell is a drawn glyph. At the start, or after
    // a bracketed code, it gets its own cell, and end grows so the cell covers the mark's units.
    if (width == 0 && !cells.empty() && !cells.back().codePoint) {
      cells.back().glyph += c;
      cells.back().end = i;
      continue;
    }
    DisplayCell cell;
    cell.begin = begin;
    cell.end = i;
    if (width < 0) {
      cell.glyph = Bracketed(c);
      cell.codePoint = true;
      // Each ASCII character of the code takes one column, so the width equals the glyph's length.
      cell.width = static_cast<int>(cell.glyph.size());
    } else if (width == 0) {
      // A mark with nothing to sit on: give it a dotted circle as its base.
      cell.glyph = std::u32string{U'\u25CC', c};
      cell.width = 1;
    } else {
      cell.glyph = std::u32string(1, c);
      cell.width = width;
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

int DisplayWidth(std::u16string_view text) {
  int width = 0;
  for (const DisplayCell& cell : LayoutCells(text)) {
    width += cell.width;
  }
  return width;
}

std::string CodePointLabel(std::u16string_view unit) {
  char32_t c = 0;
  if (unit.size() == 1) {
    c = unit[0];
  } else if (unit.size() == 2 && IsHigh(unit[0]) && IsLow(unit[1])) {
    // Any other two-unit text, or a longer one, gets no label.
    c = 0x10000 + ((static_cast<char32_t>(unit[0]) - 0xD800) << 10) + (unit[1] - 0xDC00);
  } else {
    return {};
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

}  // namespace quornel::vcl
