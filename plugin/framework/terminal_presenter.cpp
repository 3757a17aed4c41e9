// The dialog on a text terminal. The layout is the form's own: one terminal
// cell stands for one half-width character of the form's 12-pixel font, 6 by
// 12 pixels, so the 222 by 169 dialog becomes 37 columns by 14 rows inside a
// frame that carries the caption, drawn in the middle of the terminal. The
// terminal itself (screen, keyboard, the help pager) is the platform's.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_terminal.h"
#include "plugin/framework/dialog_input.h"
#include "plugin/framework/display_text.h"
#include "plugin/framework/presenters.h"

namespace quornel::vcl {
namespace {

using platform::CellColour;
using platform::CellPosition;
using platform::CellStyle;
using platform::DialogTerminal;
using platform::kCellBold;
using platform::kCellDim;
using platform::kCellReverse;
using platform::kCellUnderline;
using platform::LinePiece;
using platform::TerminalKey;

// One cell is half-width in the form's 12-pixel font; pixel positions are divided by these sizes
// and rounded to the nearest cell.
constexpr double kCellWidth = 6.0;
constexpr double kCellHeight = 12.0;

// A terminal that only fails to answer cannot end the dialog otherwise
// (it hung up); this many failed reads in a row close it.
constexpr int kReadFailuresBeforeClose = 100;

// Example: a 222-pixel width gives lround(37.0) = 37 columns, and 169 pixels gives lround(14.08) =
// 14 rows; halves round away from zero.
int Cols(int pixels) { return static_cast<int>(std::lround(pixels / kCellWidth)); }
int Rows(int pixels) { return static_cast<int>(std::lround(pixels / kCellHeight)); }

struct Rect {
  int row = 0, col = 0, rows = 0, cols = 0;
  int Bottom() const { return row + rows; }
  int Right() const { return col + cols; }
  Rect Intersect(const Rect& o) const {
    Rect r;
    r.row = std::max(row, o.row);
    r.col = std::max(col, o.col);
    // An empty overlap comes out with zero rows or columns rather than a negative size, so
    // Contains is then false for every cell.
    r.rows = std::max(0, std::min(Bottom(), o.Bottom()) - r.row);
    r.cols = std::max(0, std::min(Right(), o.Right()) - r.col);
    return r;
  }
  // Bottom and Right are exclusive.
  bool Contains(int r, int c) const { return r >= row && r < Bottom() && c >= col && c < Right(); }
};

CellStyle With(CellStyle style, unsigned attributes) {
  style.attributes |= attributes;
  return style;
}

// The terminal seen through a clipping rectangle: a control draws only inside itself.
class Screen {
 public:
  Screen(DialogTerminal& terminal, Rect clip) : terminal_(terminal), clip_(clip) {}

  void Put(int row, int col, std::u32string_view glyph, CellStyle style) const {
    // Every single cell write goes through the clip, so nothing a control draws reaches outside
    // its area.
    if (clip_.Contains(row, col)) terminal_.Put({row, col}, glyph, style);
  }

  // Draws cells from `col`, stopping before a cell that would cross `limit`.
  int Text(int row, int col, int limit, const std::vector<DisplayCell>& cells, CellStyle style) const {
    for (const DisplayCell& cell : cells) {
      // Stops at the first cell that would overrun the limit, so narrower cells after it are not
      // drawn either. The returned column is where the next text would begin.
      if (col + cell.width > limit) break;
      if (cell.codePoint) {
        for (std::size_t i = 0; i < cell.glyph.size(); ++i) {
          // A code-point cell is put one character at a time and dimmed, so a partly clipped code
          // still shows its visible characters.
          Put(row, col + static_cast<int>(i), std::u32string_view(&cell.glyph[i], 1), With(style, kCellDim));
        }
      } else if (clip_.Contains(row, col) && clip_.Contains(row, col + cell.width - 1)) {
        Put(row, col, cell.glyph, style);
      }
      col += cell.width;
    }
    return col;
  }

  void Fill(const Rect& area, CellStyle style) const {
    for (int r = area.row; r < area.Bottom(); ++r)
      for (int c = area.col; c < area.Right(); ++c) Put(r, c, U" ", style);
  }

  void Box(const Rect& area) const {
    // The corners need two rows and two columns, so a smaller area gets no frame.
    if (area.rows < 2 || area.cols < 2) return;
    const auto line = [&](int r, int c, LinePiece piece) {
      if (clip_.Contains(r, c)) terminal_.PutLine({r, c}, piece);
    };
    // The edges skip the corner cells, which are drawn last with their own pieces.
    for (int c = area.col + 1; c < area.Right() - 1; ++c) {
      line(area.row, c, LinePiece::Horizontal);
      line(area.Bottom() - 1, c, LinePiece::Horizontal);
    }
    for (int r = area.row + 1; r < area.Bottom() - 1; ++r) {
      line(r, area.col, LinePiece::Vertical);
      line(r, area.Right() - 1, LinePiece::Vertical);
    }
    line(area.row, area.col, LinePiece::UpperLeft);
    line(area.row, area.Right() - 1, LinePiece::UpperRight);
    line(area.Bottom() - 1, area.col, LinePiece::LowerLeft);
    line(area.Bottom() - 1, area.Right() - 1, LinePiece::LowerRight);
  }

  // Nested clips only shrink, because a child's area is intersected with its parent's clip.
  Screen Clipped(const Rect& area) const { return Screen(terminal_, clip_.Intersect(area)); }
  const Rect& Clip() const { return clip_; }

 private:
  DialogTerminal& terminal_;
  Rect clip_;
};

std::vector<DisplayCell> Ascii(const std::string& text) {
  // Each byte becomes one UTF-16 unit; this is used only for the ASCII hint, the brackets and the
  // code-point labels.
  std::u16string units(text.begin(), text.end());
  return LayoutCells(units);
}

class FormPainter {
 public:
  FormPainter(TForm& form, const DialogInput& input, DialogTerminal& terminal)
      : form_(form), input_(input), terminal_(terminal), colours_(terminal.HasColours()) {}

  // Paints the whole form; returns where the caret goes, if anywhere.
  std::optional<CellPosition> Paint() {
    // Each call redraws everything from a clear screen, and the presenter calls it before every
    // key read.
    terminal_.Clear();
    const int lines = terminal_.Rows();
    const int columns = terminal_.Columns();
    const int clientRows = Rows(form_.ClientHeight());
    const int clientCols = Cols(form_.ClientWidth());
    // The frame is two cells larger than the client area and centred, and it is pinned at zero on
    // a terminal that is too small. Example: on an 80 by 24 terminal a 37 by 14 client gives row
    // (24-14-2)/2 = 4 and column (80-37-2)/2 = 20.
    const Rect box{std::max(0, (lines - clientRows - 2) / 2), std::max(0, (columns - clientCols - 2) / 2),
                   clientRows + 2, clientCols + 2};
    Screen screen(terminal_, Rect{0, 0, lines, columns});
    screen.Box(box);
    const std::vector<DisplayCell> title = LayoutCells(u" " + form_.Caption() + u" ");
    // The caption sits on the top border two columns in and stops before the right corner.
    screen.Text(box.row, box.col + 2, box.Right() - 1, title, {kCellBold});
    const std::string hint = "Tab: next  Up/Down: kind  Enter: OK  F1: help  Esc: close";
    // The hint goes under the frame only when the terminal is wide enough for it and has a row
    // left below the frame.
    if (static_cast<int>(hint.size()) <= columns && box.Bottom() < lines) {
      screen.Text(box.Bottom(), std::max(0, (columns - static_cast<int>(hint.size())) / 2), columns, Ascii(hint),
                  {kCellDim});
    }
    // Only the focused edit sets the caret again, so when focus is elsewhere Paint returns no
    // caret.
    caret_.reset();
    const Rect client{box.row + 1, box.col + 1, clientRows, clientCols};
    PaintChildren(form_, client, screen.Clipped(client));
    return caret_;
  }

 private:
  CellStyle Colour(TColor color) const {
    // clBtnFace is the plain dialog background and gets the default style.
    if (color == clBtnFace) return {};
    // With colours, clWindow maps to the window colour and every other colour to one shared
    // colour.
    if (colours_) return {0, color == clWindow ? CellColour::Window : CellColour::Other};
    return {kCellUnderline};  // without colours the field still stands out
  }

  void PaintChildren(TWinControl& parent, const Rect& origin, const Screen& screen) {
    for (TControl* control : parent.Controls()) {
      if (!control->Visible()) continue;
      const Rect area{origin.row + Rows(control->Top()), origin.col + Cols(control->Left()),
                      std::max(1, Rows(control->Height())), std::max(1, Cols(control->Width()))};
      Paint(*control, area, screen);
    }
  }

  void Paint(TControl& control, const Rect& area, const Screen& screen) {
    const bool focused = input_.Focused() == &control;
    // Controls are matched by their dynamic type. Anything that is not a panel, an edit, a combo
    // box or a button is drawn as its caption on its top row, up to the clip's right edge.
    if (auto* panel = dynamic_cast<TPanel*>(&control)) {
      PaintPanel(*panel, area, screen);
    } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
      PaintEdit(*edit, area, screen, focused);
    } else if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
      const CellStyle style = With(Colour(combo->Color()), focused ? kCellReverse : 0);
      Screen inside = screen.Clipped(area);
      // The row is filled first, so the field's style reaches from the bracket to the arrow.
      inside.Fill(Rect{area.row, area.col, 1, area.cols}, style);
      inside.Text(area.row, area.col, area.Right(), Ascii("["), style);
      // The text stops two columns short of the right edge, which leaves room for the "v]" suffix.
      inside.Text(area.row, area.col + 1, area.Right() - 2, LayoutCells(combo->Text()), style);
      inside.Text(area.row, area.Right() - 2, area.Right(), Ascii("v]"), style);
    } else if (auto* button = dynamic_cast<TButton*>(&control)) {
      // The default button wears the heavier frame, as on the desktop.
      const std::u16string face = button->Default() ? u"[> " + button->Caption() + u" <]"
                                                    : u"[  " + button->Caption() + u"  ]";
      const std::vector<DisplayCell> cells = LayoutCells(face);
      const int width = DisplayWidth(face);
      // Vertical centring: a 3-row area puts the face on its middle row, and a 2-row area on its
      // first row.
      const int row = area.row + (area.rows - 1) / 2;
      const CellStyle style{(focused ? kCellReverse : 0u) | (button->Default() ? kCellBold : 0u)};
      // A face wider than the area starts at the area's left edge and is cut where it would cross
      // the right edge.
      screen.Text(row, area.col + std::max(0, (area.cols - width) / 2), area.Right(), cells, style);
    } else {
      screen.Text(area.row, area.col, screen.Clip().Right(), LayoutCells(control.Caption()), {});
    }
  }

  void PaintPanel(TPanel& panel, const Rect& area, const Screen& screen) {
    // Under themes a panel that takes its parent's background shows no colour of its own.
    const bool ownColour = !(ThemeServicesEnabled() && panel.ParentBackground());
    const CellStyle look = ownColour ? Colour(panel.Color()) : CellStyle{};
    // The bevel is drawn only when a frame fits; the fill and the caption then lie inside it.
    const bool bevel = panel.BevelOuter() != TBevelCut::bvNone && area.rows >= 2 && area.cols >= 2;
    const Rect inner = bevel ? Rect{area.row + 1, area.col + 1, area.rows - 2, area.cols - 2} : area;
    Screen inside = screen.Clipped(inner);
    inside.Fill(inner, look);
    if (bevel) screen.Box(area);
    const std::u16string& caption = panel.Caption();
    if (!caption.empty()) {
      // A single character is the unit being asked about: show it with its
      // code point, which also names a surrogate half that cannot be drawn.
      const std::string label = CodePointLabel(caption);
      // The code point goes on a second line only when the caption is one character or one pair
      // and there are two rows. Otherwise the caption alone is centred vertically.
      const bool twoLines = !label.empty() && inner.rows >= 2;
      const int row = inner.row + (twoLines ? 0 : (inner.rows - 1) / 2);
      const int width = DisplayWidth(caption);
      inside.Text(row, inner.col + std::max(0, (inner.cols - width) / 2), inner.Right(), LayoutCells(caption),
                  With(look, kCellBold));
      if (twoLines) {
        inside.Text(row + 1, inner.col + std::max(0, (inner.cols - static_cast<int>(label.size())) / 2),
                    inner.Right(), Ascii(label), look);
      }
    }
    // Children are placed from the panel's outer area but clipped to its inner one.
    PaintChildren(panel, area, inside);
  }

  void PaintEdit(TEdit& edit, const Rect& area, const Screen& screen, bool focused) {
    const CellStyle look = Colour(edit.Color());
    Screen inside = screen.Clipped(area);
    const Rect visible = inside.Clip();
    // A field that is wholly clipped away draws nothing and leaves the caret unset.
    if (visible.rows == 0 || visible.cols == 0) return;
    const int row = visible.row + (visible.rows - 1) / 2;
    inside.Fill(Rect{row, visible.col, 1, visible.cols}, look);
    // Scroll sideways so that the caret stays in view, one column kept for it.
    const std::vector<DisplayCell> cells = LayoutCells(edit.Text());
    std::size_t caretCell = cells.size();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // The caret cell is the first cell starting at or after SelStart; past the end it is one
      // past the last cell.
      if (cells[i].begin >= edit.SelStart()) {
        caretCell = i;
        break;
      }
    }
    int before = 0;
    for (std::size_t i = 0; i < caretCell; ++i) before += cells[i].width;
    std::size_t first = 0;
    while (first < caretCell && before >= visible.cols) before -= cells[first++].width;
    const std::vector<DisplayCell> shown(cells.begin() + static_cast<long>(first), cells.end());
    inside.Text(row, visible.col, visible.Right(), shown, look);
    // The caret sits just after the shown text that comes before it.
    if (focused) caret_ = CellPosition{row, visible.col + before};
  }

  TForm& form_;
  const DialogInput& input_;
  DialogTerminal& terminal_;
  bool colours_;
  std::optional<CellPosition> caret_;
};

// The form's meaning of a terminal key; nothing for a key that means nothing here.
std::optional<KeyPress> Translate(TerminalKey key) {
  using K = TerminalKey::Kind;
  switch (key.kind) {
    case K::Character: return KeyPress{Key::Character, key.ch};
    case K::Enter: return KeyPress{Key::Enter, 0};
    case K::Tab: return KeyPress{Key::Tab, 0};
    case K::BackTab: return KeyPress{Key::BackTab, 0};
    case K::Escape: return KeyPress{Key::Escape, 0};
    case K::F1: return KeyPress{Key::F1, 0};
    case K::Backspace: return KeyPress{Key::Backspace, 0};
    case K::Delete: return KeyPress{Key::Delete, 0};
    case K::Left: return KeyPress{Key::Left, 0};
    case K::Right: return KeyPress{Key::Right, 0};
    case K::Up: return KeyPress{Key::Up, 0};
    case K::Down: return KeyPress{Key::Down, 0};
    case K::Home: return KeyPress{Key::Home, 0};
    case K::End: return KeyPress{Key::End, 0};
    case K::Error:
    case K::Other:
    // These give nothing here; ShowModal handles Error and Interrupt itself before it translates a
    // key.
    case K::Interrupt: break;
  }
  return std::nullopt;
}

class TerminalPresenter final : public Presenter {
 public:
  explicit TerminalPresenter(TerminalOpener open) : open_(std::move(open)) {}

  int ShowModal(TForm& form) override {
    // An empty opener and an opener that returns null both lead to the no-terminal ending: the
    // dialog is counted as unasked and closed as if by its close box.
    const std::unique_ptr<DialogTerminal> terminal = open_ ? open_() : nullptr;
    if (!terminal) {
      detail::CountUnasked();
      form.CloseBox();
      return form.ModalResult();
    }
    DialogInput input(form);
    FormPainter painter(form, input, *terminal);
    int failures = 0;
    // Each pass repaints, places the caret and waits for one key, until the dialog input reports
    // that it is done.
    while (!input.Done()) {
      terminal->Present(painter.Paint());
      const TerminalKey key = terminal->ReadKey();
      if (key.kind == TerminalKey::Kind::Error) {
        // Failed reads are skipped and counted in a row. The 101st failure in a row closes the
        // dialog, and any successful read resets the count.
        if (++failures > kReadFailuresBeforeClose) input.Close();
        continue;
      }
      failures = 0;
      if (key.kind == TerminalKey::Kind::Interrupt) {
        // Ctrl-C closes the dialog; the terminal passes the interrupt on once it is put back.
        input.Close();
        // Leaves at once, without a last repaint.
        break;
      }
      if (const auto press = Translate(key)) input.Press(*press);
    }
    // The result is whatever modal result the form holds once the input is done or closed.
    return form.ModalResult();
  }

 private:
  TerminalOpener open_;
};

}  // namespace

std::shared_ptr<Presenter> MakeTerminalPresenter(TerminalOpener open) {
  return std::make_shared<TerminalPresenter>(std::move(open));
}

}  // namespace quornel::vcl
