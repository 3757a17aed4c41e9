// Filter 9 through the real entry points, with a scripted user: what it
// asks, what it appends, what it remembers and what the table file holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/environment.h"
#include "common/files.h"
#include "platform/testing.h"
#include "plugin/QuornelUSJ/QuornelUSJ.h"
#include "plugin/framework/presenters.h"
#include "plugin/framework/scripted_presenter.h"
#include "plugin/host_extensions.h"
#include "plugin/plugin.h"

namespace {

using quornel::testing::ReadFile;
using quornel::testing::Utf16Bytes;

namespace fs = std::filesystem;
using quornel::vcl::ScriptedPresenter;
using S = ScriptedPresenter;

// The expected bytes of a table file: the UTF-16LE byte order mark, then the entries. Each entry
// is a line holding the unit, then its replacement if there is one, ending in CR LF.
std::string TableFile(std::u16string_view entriesWithBreaks) {
  return "\xFF\xFE" + Utf16Bytes(entriesWithBreaks);
}

class Filter9 : public ::testing::Test {
 protected:
  // Each test gets its own directory named after the process id and the test name. Removing it
  // first clears what an earlier crashed run left behind. QuornelTakeMessages is drained so that
  // later checks see only this test's messages.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quornel-f9-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(filPlugin(&descriptor_), 5002);
    (void)QuornelTakeMessages();
  }
  // FinishProc runs here only if InitProc ran and Finish was not called. The tests read the table
  // only after Finish.
  void TearDown() override {
    if (initialized_) descriptor_.FinishProc();
    quornel::vcl::SetPresenter(nullptr);
    fs::remove_all(dir_);
  }

  fs::path Table() const { return dir_ / "Quornel_SJIS.tbl"; }

  // The first path handed to InitProc is host.ini in the test directory, and the tests expect the
  // table beside it, as Table() names it. The presenter must be in place before InitProc runs.
  void Init(std::vector<ScriptedPresenter::Action> script, void* window = nullptr) {
    presenter_ = std::make_shared<ScriptedPresenter>(std::move(script));
    quornel::vcl::SetPresenter(presenter_);
    firstPath_ = fs::path(dir_ / "host.ini").u16string();
    TPluginInitInfo info{window, firstPath_.c_str(), u"second"};
    descriptor_.InitProc(&info);
    initialized_ = true;
  }
  // The returned pointer goes straight into a std::u16string, so filter 9 must never return null
  // here.
  std::u16string Run(const std::u16string& text) {
    TFilterExecInfo info{};
    info.Index = 9;
    info.Text = text.c_str();
    return descriptor_.ExecuteProc(&info);
  }
  void Finish() {
    descriptor_.FinishProc();
    initialized_ = false;
  }
  const std::vector<quornel::vcl::DialogRecord>& Dialogs() const { return presenter_->Dialogs(); }

  fs::path dir_;
  TPluginDescriptor descriptor_{};
  std::u16string firstPath_;
  std::shared_ptr<ScriptedPresenter> presenter_;
  bool initialized_ = false;
};

// The first wave dash opens with an empty edit. Typing a full-width tilde makes OK the default, so
// Enter answers kind 0. The heart gets kind 1, kept as it is and remembered. The second wave dash
// then comes from the table without a question.
TEST_F(Filter9, RemembersKindsZeroAndOneAndWritesThemFrontFirst) {
  Init({S::Type(u"\uFF5E"), S::PressEnter(), S::PickKind(1), S::ClickOk()});
  // The wave dash twice and a heart: one question each, the second wave dash
  // comes from the table.
  EXPECT_EQ(Run(u"a\u301Cb\u301C\u2665c"), u"a\uFF5Eb\uFF5E\u2665c");
  ASSERT_EQ(Dialogs().size(), 2u);
  EXPECT_EQ(Dialogs()[0].Opened()["PanelUnicode"].text, u"\u301C");
  EXPECT_EQ(Dialogs()[0].Opened()["EditShiftJIS"].text, u"") << "its round trip gives ?";
  EXPECT_EQ(Dialogs()[1].result, 1);
  // Later runs replace silently.
  EXPECT_EQ(Run(u"\u2665\u301C"), u"\u2665\uFF5E");
  EXPECT_EQ(Dialogs().size(), 2u);
  Finish();
  EXPECT_EQ(ReadFile(Table()), TableFile(u"\u301C\uFF5E\r\n\u2665\u2665\r\n"))
      << "the last hit moved the wave dash to the front";
}

// The three wave dashes meet three answers: a skip with OK, the close box, and a typed x followed
// by the close box. Closing reports kind 2 as well. Nothing is remembered, so all three stay.
TEST_F(Filter9, SkippedOrClosedUnitsStayAndAreAskedAgain) {
  Init({S::PickKind(2), S::ClickOk(), S::Close(), S::Type(u"x"), S::Close()});
  EXPECT_EQ(Run(u"\u301C\u301C\u301C"), u"\u301C\u301C\u301C");
  ASSERT_EQ(Dialogs().size(), 3u);
  EXPECT_TRUE(Dialogs()[0].Last()["EditShiftJIS"].readOnly);
  EXPECT_EQ(Dialogs()[2].result, 2) << "closing wins over what the edit holds";
  Finish();
  EXPECT_FALSE(fs::exists(Table())) << "nothing to remember, nothing written";
}

// Kind 0 with an empty edit removes both hearts after a single question. The table line holds the
// unit alone.
TEST_F(Filter9, AnEmptyAnswerRemovesTheUnitFromNowOn) {
  Init({S::PickKind(0), S::PressEnter()});
  EXPECT_EQ(Run(u"a\u2665b\u2665"), u"ab");
  EXPECT_EQ(Dialogs().size(), 1u);
  Finish();
  EXPECT_EQ(ReadFile(Table()), TableFile(u"\u2665\r\n"));
}

// The edit proposes "e", but OK is not yet the default, so Enter does nothing and the click
// answers. The emoji's two halves are asked about one at a time, and closing both dialogs leaves
// the pair as it was.
TEST_F(Filter9, AFittedUnitIsProposedAndEachSurrogateHalfAskedAlone) {
  Init({S::PressEnter(), S::ClickOk(), S::Close(), S::Close()});
  // é fits to "e": the dialog proposes it; Enter alone does nothing until
  // OK is the default, so the click answers.
  EXPECT_EQ(Run(u"\u00E9"), u"e");
  EXPECT_EQ(Dialogs()[0].Opened()["EditShiftJIS"].text, u"e");
  EXPECT_EQ(Run(u"\U0001F600"), u"\U0001F600");
  ASSERT_EQ(Dialogs().size(), 3u);
  EXPECT_EQ(Dialogs()[1].Opened()["PanelUnicode"].text, std::u16string(1, char16_t{0xD83D}));
  EXPECT_EQ(Dialogs()[2].Opened()["PanelUnicode"].text, std::u16string(1, char16_t{0xDE00}));
}

// The help file is expected as Quornel.chm in the directory of the running executable.
TEST_F(Filter9, HelpIsLookedForBesideTheHostsExecutable) {
#ifdef _WIN32
  GTEST_SKIP() << "the host's executable is found through /proc/self/exe, which only Linux has";
#endif
  Init({});
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(quornel::vcl::Application().HelpFile(), (exe.parent_path() / "Quornel.chm").u16string());
}

// Empty text and text the code page holds come back unchanged, and no dialog opens.
TEST_F(Filter9, TextTheCodePageHoldsPassesWithoutQuestions) {
  Init({});
  EXPECT_EQ(Run(u""), u"");
  EXPECT_EQ(Run(u"日本語のテキスト ～ － abc?"), u"日本語のテキスト ～ － abc?");
  EXPECT_TRUE(Dialogs().empty());
}

// The heart is the second entry, so its hit moves it to the front. The empty line is kept, and the
// final line, which had no line break, gets CR LF when written.
TEST_F(Filter9, AHitBehindTheFrontRewritesTheFile) {
  std::ofstream(Table(), std::ios::binary) << TableFile(u"\u301C\uFF5E\r\n\r\n\u2665<3\r\nlast");
  Init({});
  EXPECT_EQ(Run(u"\u2665"), u"<3");
  Finish();
  EXPECT_EQ(ReadFile(Table()), TableFile(u"\u2665<3\r\n\u301C\uFF5E\r\n\r\nlast\r\n"));
}

// Hits only on the front entry leave both the bytes and the modification time unchanged, so the
// file is not rewritten at all.
TEST_F(Filter9, OnlyFrontHitsLeaveTheFileAlone) {
  const std::string bytes = TableFile(u"\u301CX\r\n\u2665Y\r\n");
  std::ofstream(Table(), std::ios::binary) << bytes;
  const auto before = fs::last_write_time(Table());
  Init({});
  EXPECT_EQ(Run(u"\u301C\u301C"), u"XX");
  Finish();
  EXPECT_EQ(ReadFile(Table()), bytes);
  EXPECT_EQ(fs::last_write_time(Table()), before);
}

// A table with no byte order mark is read as CP932. The new answer goes first, and the whole table
// is written back with the UTF-16 byte order mark.
TEST_F(Filter9, AnAnsiTableIsSavedBackAsUtf16) {
  // Written by another tool in CP932, without a byte order mark.
  std::ofstream(Table(), std::ios::binary) << "\x81\x45" "A\r\n" "\xA1\r\n";
  Init({S::Type(u"*"), S::PressEnter()});
  EXPECT_EQ(Run(u"\u2665"), u"*");
  Finish();
  EXPECT_EQ(ReadFile(Table()), TableFile(u"\u2665*\r\n\u30FBA\r\n\uFF61\r\n"));
}

// Placement records the form's geometry at the moment it is shown and cancels. The host window is
// 801 by 600. With the resource's 228 by 194 form, left is 100 + 400 - 114 = 386 and top is 50 +
// 300 - 97 = 253.
TEST_F(Filter9, TheDialogIsCentredOnTheHostWindow) {
  struct Placement : quornel::vcl::Presenter {
    int ShowModal(quornel::vcl::TForm& form) override {
      left = form.Left();
      top = form.Top();
      width = form.Width();
      height = form.Height();
      return quornel::vcl::mrCancel;
    }
    int left = 0, top = 0, width = 0, height = 0;
  };
  const quornel::platform::RECT rect{100, 50, 901, 650};
  void* window = quornel::platform::testing::CreateTestWindow(rect);
  Init({}, window);
  auto placement = std::make_shared<Placement>();
  quornel::vcl::SetPresenter(placement);
  Run(u"\u2665");
  EXPECT_EQ(placement->left, 100 + 801 / 2 - placement->width / 2);
  EXPECT_EQ(placement->top, 50 + 600 / 2 - placement->height / 2);
  quornel::platform::testing::DestroyTestWindow(window);
}

// The table reported as unreadable is noted as a message, yet the answer still replaces the unit.
// Finish leaves the link itself in place and reports that the new answers were not saved.
TEST_F(Filter9, AnUnreadableTableIsNeitherLostNorOverwritten) {
#ifdef _WIN32
  GTEST_SKIP() << "the unreadable table is a link to /proc/self/mem, which only Linux has";
#endif
  // Reading /proc/self/mem at offset 0 fails even for root.
  fs::create_symlink("/proc/self/mem", Table());
  Init({S::Type(u"~"), S::PressEnter()});
  EXPECT_NE(std::string(QuornelTakeMessages()).find("cannot read"), std::string::npos);
  EXPECT_EQ(Run(u"\u301C"), u"~");
  Finish();
  EXPECT_TRUE(fs::is_symlink(Table()));
  EXPECT_NE(std::string(QuornelTakeMessages()).find("new answers were not saved"),
            std::string::npos);
}

// InitProc gets a first path inside directories that do not exist and a null second path. The
// answer is still used during the run, and the failed write at Finish becomes a message rather
// than an exception.
TEST_F(Filter9, ATableThatCannotBeWrittenIsReportedNotThrown) {
  firstPath_.clear();
  presenter_ = std::make_shared<ScriptedPresenter>(std::vector{S::Type(u"~"), S::PressEnter()});
  quornel::vcl::SetPresenter(presenter_);
  const std::u16string missing = fs::path(dir_ / "no" / "such" / "dir" / "x").u16string();
  TPluginInitInfo info{nullptr, missing.c_str(), nullptr};
  descriptor_.InitProc(&info);
  initialized_ = true;
  EXPECT_EQ(Run(u"\u301C"), u"~");
  Finish();
  EXPECT_NE(std::string(QuornelTakeMessages()).find("this run's answers are lost"),
            std::string::npos);
}

// Init installs an empty script and the presenter is then replaced. The two units meet no usable
// presenter, both stay as they were, and the message counts them.
TEST_F(Filter9, WithoutATerminalUnitsStayAndAreCounted) {
  Init({});
#if defined(_WIN32)
  // Windows asks in a window; one that cannot be made ends the same way.
  quornel::vcl::SetPresenter(quornel::vcl::MakeWindowPresenter(
      [](quornel::platform::HWND, const quornel::platform::WindowDialog&,
         quornel::platform::DialogWindowEvents&) { return false; }));
#else
  quornel::vcl::SetPresenter(nullptr);
  quornel::testing::SetEnv("QUORNEL_NO_TTY", "1");
#endif
  EXPECT_EQ(Run(u"a\u301C\u2665"), u"a\u301C\u2665");
  quornel::testing::UnsetEnv("QUORNEL_NO_TTY");
  EXPECT_NE(std::string(QuornelTakeMessages()).find("2 unit(s)"), std::string::npos);
}

}  // namespace
