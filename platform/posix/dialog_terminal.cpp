// The dialog's terminal on POSIX: ncursesw on the controlling terminal
// (/dev/tty, through newterm), not on standard input and output, which may be
// the host's files or pipes.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "platform/dialog_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <ncurses.h>
#include <signal.h>
#include <unistd.h>
#include <wchar.h>

#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/help_display.h"
#include "platform/posix/terminal_help.h"

namespace quornel::platform {
namespace {

// Pair numbers for init_pair; pair 0 stays the terminal's own colours, which PairOf returns for
// CellColour::Default.
enum Pair : short { kWindowPair = 1, kOtherPair = 2 };

// LC_CTYPE must name a UTF-8 code set for ncursesw to read and draw wide
// characters (and for wcwidth to measure them); the host's locale is put
// back when the dialog closes.
class Utf8Locale {
 public:
  // Tries the environment's locale, then C.UTF-8, then en_US.UTF-8, the last without checking, so
  // LC_CTYPE can still be a non-UTF-8 locale when none exists. The current name is copied first
  // because a later setlocale call may overwrite the string it returned.
  Utf8Locale() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    saved_ = current != nullptr ? current : "C";
    if (!IsUtf8(std::setlocale(LC_CTYPE, ""))) {
      if (!IsUtf8(std::setlocale(LC_CTYPE, "C.UTF-8"))) std::setlocale(LC_CTYPE, "en_US.UTF-8");
    }
  }
  ~Utf8Locale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  // The argument only tells whether setlocale succeeded; the code set itself is read from the
  // locale now in force.
  static bool IsUtf8(const char* set) {
    if (set == nullptr) return false;
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::string saved_;
};

// ncurses hooks the signals it finds at their defaults and keeps the hooks
// after the screen is gone; the host gets its own back once the dialog closes.
class SignalDispositions {
 public:
  // Only records the dispositions before newterm runs; Restore puts them back. CursesTerminal
  // keeps its own copy of this object.
  SignalDispositions() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  void Restore() const {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGWINCH};
  struct sigaction saved_[std::size(kSignals)] {};
};

// Each style flag adds its attribute, so bold and underline together give A_BOLD | A_UNDERLINE.
attr_t Attributes(unsigned flags) {
  attr_t attr = A_NORMAL;
  if (flags & kCellBold) attr |= A_BOLD;
  if (flags & kCellDim) attr |= A_DIM;
  if (flags & kCellReverse) attr |= A_REVERSE;
  if (flags & kCellUnderline) attr |= A_UNDERLINE;
  return attr;
}

short PairOf(CellColour colour) {
  switch (colour) {
    case CellColour::Window: return kWindowPair;
    case CellColour::Other: return kOtherPair;
    case CellColour::Default: break;
  }
  return 0;
}

// kind is get_wch's result: KEY_CODE_YES means key holds a function-key code, ERR means nothing
// was read, and anything else means key is a character.
TerminalKey Translate(int kind, wint_t key) {
  using K = TerminalKey::Kind;
  if (kind == ERR) return {K::Error, 0};
  if (kind == KEY_CODE_YES) {
    switch (key) {
      case KEY_ENTER: return {K::Enter, 0};
      case KEY_BTAB: return {K::BackTab, 0};
      case KEY_BACKSPACE: return {K::Backspace, 0};
      case KEY_DC: return {K::Delete, 0};
      case KEY_LEFT: return {K::Left, 0};
      case KEY_RIGHT: return {K::Right, 0};
      case KEY_UP: return {K::Up, 0};
      case KEY_DOWN: return {K::Down, 0};
      case KEY_HOME: return {K::Home, 0};
      case KEY_END: return {K::End, 0};
      default:
        if (key == static_cast<wint_t>(KEY_F(1))) return {K::F1, 0};
        return {K::Other, 0};  // KEY_RESIZE and the rest
    }
  }
  switch (key) {
    // In raw mode Ctrl-C arrives as character 3 instead of a signal; ReadKey records it so the
    // destructor can raise SIGINT.
    case 3: return {K::Interrupt, 0};  // raw mode delivers Ctrl-C as a key
    case L'\r':
    case L'\n': return {K::Enter, 0};
    case L'\t': return {K::Tab, 0};
    case 27: return {K::Escape, 0};
    case 8:
    case 127: return {K::Backspace, 0};
    default: return {K::Character, static_cast<char32_t>(key)};
  }
}

class CursesTerminal final : public DialogTerminal {
 public:
  // Takes the open terminal; `screen` runs on it.
  CursesTerminal(std::unique_ptr<Utf8Locale> locale, const SignalDispositions& hostSignals, FILE* tty,
                 SCREEN* screen)
      : locale_(std::move(locale)), hostSignals_(hostSignals), tty_(tty), screen_(screen), help_(fileno(tty)) {
    // set_term must come first: it makes screen_ current, and every following call and stdscr act
    // on that screen. set_escdelay(25) makes a lone Escape arrive after 25 ms instead of waiting
    // for a sequence.
    set_term(screen_);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    colours_ = has_colors();
    if (colours_) {
      start_color();
      // Lets unpaired cells keep the terminal's default background.
      use_default_colors();
      init_pair(kWindowPair, COLOR_BLACK, COLOR_WHITE);
      init_pair(kOtherPair, COLOR_BLACK, COLOR_MAGENTA);
    }
    // The previous help display is kept for the destructor to put back.
    previousHelp_ = SetHelpDisplay(&help_);
  }

  // Teardown runs in order: ncurses ends before its screen is deleted, the screen before the tty
  // it writes to is closed, the host's signals come back once ncurses is gone, then the locale,
  // and only then is a swallowed Ctrl-C raised, so the host's own handler receives it.
  ~CursesTerminal() override {
    SetHelpDisplay(previousHelp_);
    curs_set(1);
    endwin();
    delscreen(screen_);
    std::fclose(tty_);
    hostSignals_.Restore();
    locale_.reset();
    if (interrupted_) raise(SIGINT);
  }

  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  int Rows() const override { return LINES; }
  int Columns() const override { return COLS; }
  bool HasColours() const override { return colours_; }

  void Clear() override { erase(); }

  void Put(CellPosition at, std::u32string_view glyph, CellStyle style) override {
    // Cells outside the screen and empty glyphs are dropped without drawing.
    if (at.row < 0 || at.row >= LINES || at.column < 0 || at.column >= COLS || glyph.empty()) return;
    // wchar_t holds a whole code point here; setcchar takes one spacing
    // character and its marks.
    const std::wstring wide(glyph.begin(), glyph.end());
    cchar_t cell;
    if (setcchar(&cell, wide.c_str(), Attributes(style.attributes), PairOf(style.colour), nullptr) == OK) {
      mvadd_wch(at.row, at.column, &cell);
    }
  }

  void PutLine(CellPosition at, LinePiece piece) override {
    if (at.row < 0 || at.row >= LINES || at.column < 0 || at.column >= COLS) return;
    // The initial value only matters for a piece the switch does not list.
    const cchar_t* ch = WACS_HLINE;
    switch (piece) {
      case LinePiece::Horizontal: ch = WACS_HLINE; break;
      case LinePiece::Vertical: ch = WACS_VLINE; break;
      case LinePiece::UpperLeft: ch = WACS_ULCORNER; break;
      case LinePiece::UpperRight: ch = WACS_URCORNER; break;
      case LinePiece::LowerLeft: ch = WACS_LLCORNER; break;
      case LinePiece::LowerRight: ch = WACS_LRCORNER; break;
    }
    mvadd_wch(at.row, at.column, ch);
  }

  void Present(std::optional<CellPosition> caret) override {
    // Without a caret the cursor is hidden rather than left where drawing stopped.
    curs_set(caret ? 1 : 0);
    if (caret) move(caret->row, caret->column);
    refresh();
  }

  TerminalKey ReadKey() override {
    wint_t key = 0;
    const int kind = get_wch(&key);
    const TerminalKey read = Translate(kind, key);
    if (read.kind == TerminalKey::Kind::Interrupt) interrupted_ = true;
    return read;
  }

 private:
  std::unique_ptr<Utf8Locale> locale_;
  SignalDispositions hostSignals_;
  FILE* tty_;
  SCREEN* screen_;
  detail::TerminalHelp help_;
  HelpDisplay* previousHelp_ = nullptr;
  bool colours_ = false;
  bool interrupted_ = false;
};

}  // namespace

// Setting QUORNEL_NO_TTY to any value, even empty, disables the dialog; otherwise it is available
// when /dev/tty opens for reading and writing.
bool DialogTerminalAvailable() {
  if (std::getenv("QUORNEL_NO_TTY") != nullptr) {
    return false;
  }
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  return true;
}

// wcwidth follows the LC_CTYPE in force, giving -1 for unprintable characters and 0 for combining
// marks.
int TerminalColumns(char32_t c) { return ::wcwidth(static_cast<wchar_t>(c)); }

std::unique_ptr<DialogTerminal> OpenDialogTerminal() {
  // The locale switches before newterm so ncurses starts in UTF-8; on every failure return the
  // unique_ptr puts the host's back.
  auto locale = std::make_unique<Utf8Locale>();
  FILE* tty = std::fopen("/dev/tty", "r+e");
  if (tty == nullptr) return nullptr;
  // Recorded before newterm, so these are the host's dispositions, not ncurses' hooks.
  const SignalDispositions hostSignals;
  const char* term = std::getenv("TERM");
  // An unset or empty TERM falls back to vt100; input and output both go to the tty.
  SCREEN* screen = newterm(term != nullptr && *term != '\0' ? term : "vt100", tty, tty);
  if (screen == nullptr) {
    std::fclose(tty);
    hostSignals.Restore();
    return nullptr;
  }
  return std::make_unique<CursesTerminal>(std::move(locale), hostSignals, tty, screen);
}

}  // namespace quornel::platform
