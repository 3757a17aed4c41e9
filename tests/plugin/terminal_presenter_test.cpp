// The terminal presenter against a terminal of our own: what it draws, and
// what the terminal's keys do to the dialog. The real terminal is exercised
// end to end by e2e/dialog_e2e.sh.
#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_terminal.h"
#include "plugin/QuornelUSJ/QuornelUSJ.h"
#include "plugin/framework/presenters.h"

namespace quornel {
namespace {

using platform::CellPosition;
using platform::TerminalKey;
using K = TerminalKey::Kind;

// What a session saw and left behind; it outlives the terminal, which the
// presenter owns.
struct Session {
  // Ask copies a case's keys here; once the dialog has closed, the size left is the number of keys
  // the presenter never read.
  std::deque<TerminalKey> keys;  // read from the front; Error once empty
  // Holds one entry per Present call, each row being its cells joined, so a wide glyph followed by
  // its empty second cell reads as the glyph alone and Shows can search plain text.
  std::vector<std::vector<std::u32string>> frames;  // rows as presented
  std::vector<std::optional<CellPosition>> carets;
  // Counts every ReadKey call, including those that returned Error after the keys ran out.
  std::size_t reads = 0;
  // Set only by FakeTerminal's destructor, so it turns true once the presenter destroys the
  // terminal its factory made.
  bool closed = false;
};

// A 24 by 80 grid kept as one string per cell, so a glyph of several code points, or the empty
// second half of a wide character, fits in one cell.
class FakeTerminal final : public platform::DialogTerminal {
 public:
  static constexpr int kRows = 24;
  static constexpr int kColumns = 80;

  // Clear runs here so every cell exists before the first Put; the session is held by reference
  // and must outlive the terminal, which the fixture's session_ member does.
  explicit FakeTerminal(Session& session) : session_(session) { Clear(); }
  ~FakeTerminal() override { session_.closed = true; }

  int Rows() const override { return kRows; }
  int Columns() const override { return kColumns; }
  bool HasColours() const override { return true; }
  void Clear() override { cells_.assign(kRows, std::vector<std::u32string>(kColumns, U" ")); }

  // The style is ignored; ASSERT_TRUE returns from Put on failure, so an off-screen position fails
  // the test without indexing past cells_.
  void Put(CellPosition at, std::u32string_view glyph, platform::CellStyle) override {
    ASSERT_TRUE(at.row >= 0 && at.row < kRows && at.column >= 0 && at.column < kColumns) << "drawn off screen";
    cells_[at.row][at.column] = glyph;
    // The second column of a wide character holds nothing of its own.
    if (platform::TerminalColumns(glyph[0]) == 2 && at.column + 1 < kColumns) cells_[at.row][at.column + 1] = U"";
  }

  void PutLine(CellPosition at, platform::LinePiece piece) override {
    cells_[at.row][at.column] = piece == platform::LinePiece::Horizontal ? U"-"
                                : piece == platform::LinePiece::Vertical ? U"|"
                                                                         : U"+";
  }

  // Takes a snapshot of the grid and the caret at each call, so the test sees every state the
  // presenter showed and not only the last one.
  void Present(std::optional<CellPosition> caret) override {
    std::vector<std::u32string> rows;
    for (const auto& row : cells_) {
      std::u32string text;
      for (const std::u32string& cell : row) text += cell;
      rows.push_back(text);
    }
    session_.frames.push_back(std::move(rows));
    session_.carets.push_back(caret);
  }

  // Once the keys run out, each call returns Error with code 0, so a presenter that keeps reading
  // is fed only failures.
  TerminalKey ReadKey() override {
    ++session_.reads;
    if (session_.keys.empty()) return {K::Error, 0};
    const TerminalKey key = session_.keys.front();
    session_.keys.pop_front();
    return key;
  }

 private:
  Session& session_;
  std::vector<std::vector<std::u32string>> cells_;
};

bool Shows(const std::vector<std::u32string>& frame, std::u32string_view text) {
  for (const std::u32string& row : frame) {
    if (row.find(text) != std::u32string::npos) return true;
  }
  return false;
}

constexpr char16_t kWaveDash[] = u"\u301C";  // CP932 has no mapping for it

class TerminalPresenterTest : public ::testing::Test {
 protected:
  // The current LC_CTYPE name is queried first, since a null name changes nothing, so that
  // TearDown can put it back.
  void SetUp() override {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    saved_ = current != nullptr ? current : "C";
    // Widths come from the locale, as they do on a real terminal.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  // The presenter is cleared first because its factory captures this fixture; leaving it set would
  // let a later test build terminals on a destroyed session.
  void TearDown() override {
    vcl::SetPresenter(nullptr);
    std::setlocale(LC_CTYPE, saved_.c_str());
  }

  struct Outcome {
    int result;
    std::u16string edit;
    int kind;
  };

  // Asks about the wave dash, with an empty edit, on a fake terminal that gives `keys`.
  Outcome Ask(std::vector<TerminalKey> keys) {
    // The session is reset before the presenter is set, and the factory reaches session_ through
    // this only when called, so each terminal writes to this run's session.
    session_ = Session{};
    session_.keys.assign(keys.begin(), keys.end());
    vcl::SetPresenter(vcl::MakeTerminalPresenter([this] { return std::make_unique<FakeTerminal>(session_); }));
    TFormUSJ form(vcl::Application());
    form.PanelUnicode->SetCaption(kWaveDash);
    form.EditShiftJIS->SetText(u"");
    const int result = form.ShowModal();
    EXPECT_TRUE(session_.closed) << "the terminal is given back when the dialog ends";
    return {result, form.EditShiftJIS->Text(), form.ComboBoxKind->ItemIndex()};
  }

  Session session_;
  std::string saved_;
};

TEST_F(TerminalPresenterTest, TerminalKeysDriveTheDialog) {
  struct Case {
    const char* why;
    std::vector<TerminalKey> keys;
    int result;
    std::u16string edit;
    int kind;
    std::size_t unread;  // keys left once the dialog closed
  };
  // Each case gives the keys in order, then ShowModal's result, the edit text, the kind index and
  // the keys left unread; Escape and Ctrl-C close with Enter still queued, hence 1.
  const std::vector<Case> cases = {
      {"Enter first does nothing; a typed character makes OK the default",
       {{K::Enter}, {K::Character, U'\uFF5E'}, {K::Enter}}, vcl::mrOk, u"\uFF5E", 0, 0},
      {"a key without a meaning (a resize) is read past",
       {{K::Other}, {K::Character, U'x'}, {K::Enter}}, vcl::mrOk, u"x", 0, 0},
      {"Tab to the kind list, Down picks kind 1", {{K::Tab}, {K::Down}, {K::Enter}}, vcl::mrOk, kWaveDash, 1, 0},
      {"Escape closes", {{K::Escape}, {K::Enter}}, vcl::mrCancel, u"", 0, 1},
      {"Ctrl-C closes and reads no further", {{K::Character, U'x'}, {K::Interrupt}, {K::Enter}}, vcl::mrCancel,
       u"x", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Outcome out = Ask(c.keys);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.edit, c.edit);
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_EQ(session_.keys.size(), c.unread);
  }
}

// With an empty key list every read fails, so only the presenter's own limit on failed reads can
// end the dialog.
TEST_F(TerminalPresenterTest, ATerminalThatStopsAnsweringClosesTheDialog) {
  EXPECT_EQ(Ask({}).result, vcl::mrCancel);
  EXPECT_EQ(session_.reads, 101u) << "a hundred failed reads are borne, the next one closes";
}

TEST_F(TerminalPresenterTest, DrawsTheFormWithTheUnitAndTheDefaultButton) {
  Ask({{K::Character, U'x'}, {K::Enter}});
  // One frame at opening and one after 'x'; the Enter that closes the dialog brings no third
  // frame.
  ASSERT_EQ(session_.frames.size(), 2u);
  const auto& opened = session_.frames[0];
  EXPECT_TRUE(Shows(opened, U" ShiftJIS置換文字指定 ")) << "the caption in the frame";
  EXPECT_TRUE(Shows(opened, U"\u301C"));
  EXPECT_TRUE(Shows(opened, U"U+301C")) << "the unit's code point under it";
  EXPECT_TRUE(Shows(opened, U"[ShiftJIS置換"));
  EXPECT_TRUE(Shows(opened, U"[  OK  ]"));
  EXPECT_TRUE(session_.carets[0].has_value()) << "the edit has the focus and shows the caret";
  const auto& typed = session_.frames[1];
  EXPECT_TRUE(Shows(typed, U"[> OK <]")) << "OK became the default button";
  ASSERT_TRUE(session_.carets[1].has_value());
  // The caret stays on the edit's row; 'x' takes one column, so the caret moves right by one.
  EXPECT_EQ(session_.carets[1]->row, session_.carets[0]->row);
  EXPECT_EQ(session_.carets[1]->column, session_.carets[0]->column + 1) << "past the typed character";
}

TEST_F(TerminalPresenterTest, WithoutATerminalTheDialogActsClosedAndIsCounted) {
  // The factory gives no terminal, so ShowModal cannot ask: it ends as Cancel and the unasked
  // counter rises by one.
  vcl::SetPresenter(vcl::MakeTerminalPresenter([] { return nullptr; }));
  const std::size_t before = vcl::UnaskedCount();
  TFormUSJ form(vcl::Application());
  EXPECT_EQ(form.ShowModal(), vcl::mrCancel);
  EXPECT_EQ(vcl::UnaskedCount(), before + 1);
}

}  // namespace
}  // namespace quornel
