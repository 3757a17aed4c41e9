// The text terminal a modal dialog is asked on, when the system has no
// window of ours to show it in. The UI framework decides what the dialog
// shows and what each key does to it; this is only the screen and the
// keyboard: a grid of cells to draw into, and keys read one at a time.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace quornel::platform {

// Whether a dialog can be asked on a terminal: QUORNEL_NO_TTY is unset and
// the process has a terminal to talk to (on POSIX, /dev/tty opens). The
// terminal is not the process's standard input and output, which may be the
// host's files or pipes.
[[nodiscard]] bool DialogTerminalAvailable();

// Columns the terminal gives a code point: 1 or 2 (East Asian wide), 0 for a
// combining mark that rides on the character before it, -1 for what it cannot
// draw (a control character, a surrogate half). Follows the character type of
// the locale, which an open DialogTerminal holds at UTF-8.
[[nodiscard]] int TerminalColumns(char32_t c);

// How a cell is drawn. Colours are the two the dialog needs besides the
// terminal's own: the system window colour of an edit, and any other field
// colour (a highlighted edit, for instance).
enum class CellColour { Default, Window, Other };
inline constexpr unsigned kCellBold = 1;
inline constexpr unsigned kCellDim = 2;
inline constexpr unsigned kCellReverse = 4;
inline constexpr unsigned kCellUnderline = 8;

struct CellStyle {
  unsigned attributes = 0;  // kCell* flags
  CellColour colour = CellColour::Default;
};

// The pieces of a single-line frame, drawn with the terminal's own line
// characters (which may not be Unicode box drawing on an older terminal).
enum class LinePiece { Horizontal, Vertical, UpperLeft, UpperRight, LowerLeft, LowerRight };

struct TerminalKey {
  enum class Kind {
    Error,      // nothing could be read (the terminal hung up, for instance)
    Other,      // a key without a meaning here, or a resize: repaint and read on
    Interrupt,  // Ctrl-C
    Character,
    Enter, Tab, BackTab, Escape, F1, Backspace, Delete, Left, Right, Up, Down, Home, End,
  };
  Kind kind = Kind::Error;
  char32_t ch = 0;  // for Kind::Character
};

struct CellPosition {
  int row = 0;
  int column = 0;
};

// One dialog's session on the terminal. Opening takes the whole screen, in
// raw mode; closing (destruction) gives the screen, the locale and the signal
// handlers back as they were. While a session is open, a help topic asked
// for is shown on the same terminal, and the dialog's screen comes back
// after it. An interrupt read during the session is passed on to the process
// once the terminal is restored, so the host's own handling of it runs.
class DialogTerminal {
 public:
  virtual ~DialogTerminal() = default;

  [[nodiscard]] virtual int Rows() const = 0;
  [[nodiscard]] virtual int Columns() const = 0;
  // Whether the cell colours can be shown; without them only the attributes are.
  [[nodiscard]] virtual bool HasColours() const = 0;

  // Blanks the screen being drawn.
  virtual void Clear() = 0;
  // One character (with the marks that ride on it) at a cell; a wide one
  // takes the next cell as well. Nothing is drawn outside the screen.
  virtual void Put(CellPosition at, std::u32string_view glyph, CellStyle style) = 0;
  virtual void PutLine(CellPosition at, LinePiece piece) = 0;
  // Shows what was drawn since the last Present, with the caret at `caret`
  // or hidden.
  virtual void Present(std::optional<CellPosition> caret) = 0;

  // Waits for the next key.
  [[nodiscard]] virtual TerminalKey ReadKey() = 0;
};

// Opens a session, or gives nullptr when there is no terminal to ask on.
[[nodiscard]] std::unique_ptr<DialogTerminal> OpenDialogTerminal();

}  // namespace quornel::platform
