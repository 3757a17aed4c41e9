// The dialog through the window presenter, with a stand-in for the system's
// window that replays what a user does as window events and keeps every
// description the presenter gives it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialog_window.h"
#include "plugin/QuornelUSJ/QuornelUSJ.h"
#include "plugin/framework/presenters.h"

namespace quornel {
namespace {

using platform::DialogWindowEvents;
using platform::WindowControl;
using platform::WindowControlKind;
using platform::WindowDialog;
using Event = std::function<void(DialogWindowEvents&, const WindowDialog&)>;

// Returns the nth control of the given kind in the order of dialog.controls; nth is decremented
// only when the kind matches, because && stops early, so Panel with nth 1 skips the first panel
// and gives the second. Throws when there are fewer.
const WindowControl& Find(const WindowDialog& dialog, WindowControlKind kind, int nth = 0) {
  for (const WindowControl& control : dialog.controls) {
    if (control.kind == kind && nth-- == 0) return control;
  }
  throw std::runtime_error("no such control");
}

int EditId(const WindowDialog& d) { return Find(d, WindowControlKind::Edit).id; }
int ComboId(const WindowDialog& d) { return Find(d, WindowControlKind::DropDownList).id; }
int ButtonId(const WindowDialog& d) { return Find(d, WindowControlKind::Button).id; }

Event Key(DialogWindowEvents::Key key) {
  return [key](DialogWindowEvents& e, const WindowDialog&) { e.KeyPressed(key); };
}
Event Type(std::u16string text) {
  return [text](DialogWindowEvents& e, const WindowDialog& d) {
    const std::u16string now = Find(d, WindowControlKind::Edit).text + text;
    e.Edited(EditId(d), now, now.size());
  };
}
Event Pick(int index) {
  return [index](DialogWindowEvents& e, const WindowDialog& d) { e.Picked(ComboId(d), index); };
}
Event ClickOk() {
  return [](DialogWindowEvents& e, const WindowDialog& d) { e.Clicked(ButtonId(d)); };
}
Event CloseBox() {
  return [](DialogWindowEvents& e, const WindowDialog&) { e.Closed(); };
}

// What one ShowModal left behind, filled partly by the window callback and partly by Ask after
// ShowModal returns.
struct Session {
  int result = 0;
  std::u16string edit;
  int kind = -1;
  std::vector<WindowDialog> states;  // the opening description, then one after each event
  // The owner handle the presenter passed to the window callback.
  platform::HWND owner = nullptr;
};

class WindowPresenterTest : public ::testing::Test {
 protected:
  // The presenter's callback captures a Session and an event list by reference, and both die when
  // Ask returns, so the presenter must not outlive the test.
  void TearDown() override { vcl::SetPresenter(nullptr); }

  // The callback plays the part of making and running the system window: with windowMade false it
  // reports failure before recording anything; otherwise it keeps the opening description, plays
  // each event against the latest description and records window.State() after it.
  static Session Ask(std::vector<Event> events, bool windowMade = true) {
    Session run;
    vcl::SetPresenter(vcl::MakeWindowPresenter(
        [&](platform::HWND owner, const WindowDialog& dialog, DialogWindowEvents& window) {
          if (!windowMade) return false;
          run.owner = owner;
          run.states.push_back(dialog);
          for (const Event& event : events) {
            // Events after the one that finished the dialog are never played, so a flow may end
            // with spare events.
            if (run.states.back().finished) break;
            event(window, run.states.back());
            run.states.push_back(window.State());
          }
          return true;
        }));
    TFormUSJ form(vcl::Application());
    form.PanelUnicode->SetCaption(u"\u301C");
    form.EditShiftJIS->SetText(u"\uFF5E");
    form.SetPosition(vcl::TPosition::poScreenCenter);
    // The callback runs inside ShowModal, while run and events are still alive; the edit and kind
    // are read from the form only after it returns.
    run.result = form.ShowModal();
    run.edit = form.EditShiftJIS->Text();
    run.kind = form.ComboBoxKind->ItemIndex();
    return run;
  }
};

TEST_F(WindowPresenterTest, DescribesTheFormAsTheResourceLaysItOut) {
  const Session run = Ask({CloseBox()});
  ASSERT_FALSE(run.states.empty());
  const WindowDialog& d = run.states.front();
  EXPECT_EQ(d.caption, u"ShiftJIS置換文字指定");
  EXPECT_EQ(d.clientWidth, 222);
  EXPECT_EQ(d.clientHeight, 169);
  EXPECT_FALSE(d.placed) << "no host window: centred on the screen";
  EXPECT_EQ(d.background, vcl::clBtnFace);
  EXPECT_FALSE(d.finished);

  // Panel 0 holds the unit; panel 1 is the one that holds the edit.
  const WindowControl& unit = Find(d, WindowControlKind::Panel, 0);
  EXPECT_EQ(unit.text, u"\u301C");
  EXPECT_EQ(unit.font.height, -32);
  EXPECT_EQ(unit.font.face, u"ＭＳ ゴシック");
  EXPECT_EQ(unit.font.charset, 128);
  EXPECT_EQ(unit.bevel, platform::WindowBevel::Lowered);
  // Position and size are compared as one vector so that a mismatch prints all four values.
  EXPECT_EQ((std::vector<int>{unit.left, unit.top, unit.width, unit.height}), (std::vector<int>{20, 28, 61, 49}));

  const WindowControl& edit = Find(d, WindowControlKind::Edit);
  const WindowControl& editPanel = Find(d, WindowControlKind::Panel, 1);
  EXPECT_EQ(edit.parent, editPanel.id) << "the edit lies inside its panel";
  EXPECT_EQ(edit.text, u"\uFF5E");
  EXPECT_FALSE(edit.readOnly);
  EXPECT_EQ(edit.bevel, platform::WindowBevel::None);
  EXPECT_EQ(edit.background, vcl::clWindow);
  EXPECT_EQ(d.focus, edit.id) << "focus starts on the first control in tab order";

  const WindowControl& combo = Find(d, WindowControlKind::DropDownList);
  EXPECT_EQ(combo.items, (std::vector<std::u16string>{u"ShiftJIS置換", u"置換なし", u"スキップ"}));
  EXPECT_EQ(combo.itemIndex, 0);
  EXPECT_EQ(combo.font.face, u"MS UI Gothic");

  const WindowControl& ok = Find(d, WindowControlKind::Button);
  EXPECT_EQ(ok.text, u"OK");
  EXPECT_FALSE(ok.defaultButton);
  EXPECT_EQ(Find(d, WindowControlKind::Label, 0).text, u"Unicode");
  for (const WindowControl& c : d.controls) EXPECT_GE(c.id, 100);
}

TEST_F(WindowPresenterTest, WindowEventsFollowTheDialogsRules) {
  using K = DialogWindowEvents::Key;
  struct Flow {
    const char* why;
    std::vector<Event> events;
    int result;
    std::u16string edit;
    int kind;
  };
  const std::vector<Flow> flows = {
      {"Enter right after opening closes nothing", {Key(K::Enter), CloseBox()}, vcl::mrCancel, u"\uFF5E", 0},
      {"typing makes OK the default, then Enter closes with OK", {Type(u"x"), Key(K::Enter)}, vcl::mrOk,
       u"\uFF5Ex", 0},
      {"kind 1 puts the unit in a read-only edit", {Pick(1), Key(K::Enter)}, vcl::mrOk, u"\u301C", 1},
      {"kind 2 with the OK button", {Pick(2), ClickOk()}, vcl::mrOk, u"\u301C", 2},
      {"Escape is the close box", {Type(u"x"), Key(K::Escape)}, vcl::mrCancel, u"\uFF5Ex", 0},
      {"Tab twice reaches OK, which takes Enter itself", {Key(K::Tab), Key(K::Tab), Key(K::Enter)}, vcl::mrOk,
       u"\uFF5E", 0},
  };
  for (const Flow& flow : flows) {
    SCOPED_TRACE(flow.why);
    const Session run = Ask(flow.events);
    EXPECT_EQ(run.result, flow.result);
    EXPECT_EQ(run.edit, flow.edit);
    EXPECT_EQ(run.kind, flow.kind);
    // Whichever event closed the dialog, the last recorded description must say finished.
    EXPECT_TRUE(run.states.back().finished);
  }
}

TEST_F(WindowPresenterTest, TheWindowIsToldWhatEachEventChanged) {
  const Session run = Ask({Pick(1), Key(DialogWindowEvents::Key::Tab), CloseBox()});
  // The opening description plus one after each of the three events.
  ASSERT_EQ(run.states.size(), 4u);
  // After Pick(1) the edit turns read-only and shows the unit itself, and both the edit and its
  // panel take clBtnFace.
  const WindowDialog& picked = run.states[1];
  EXPECT_TRUE(Find(picked, WindowControlKind::Edit).readOnly);
  EXPECT_EQ(Find(picked, WindowControlKind::Edit).text, u"\u301C");
  EXPECT_EQ(Find(picked, WindowControlKind::Edit).background, vcl::clBtnFace);
  EXPECT_EQ(Find(picked, WindowControlKind::Panel, 1).background, vcl::clBtnFace);
  EXPECT_TRUE(Find(picked, WindowControlKind::Button).defaultButton);
  EXPECT_EQ(picked.focus, ComboId(picked)) << "picking focuses the list";
  EXPECT_EQ(run.states[2].focus, ButtonId(picked)) << "Tab from the list goes to OK";
}

TEST_F(WindowPresenterTest, ADialogWithoutAWindowEndsAsClosed) {
  const std::size_t before = vcl::UnaskedCount();
  const Session run = Ask({Type(u"x"), Key(DialogWindowEvents::Key::Enter)}, /*windowMade=*/false);
  EXPECT_EQ(run.result, vcl::mrCancel);
  EXPECT_EQ(run.edit, u"\uFF5E");
  EXPECT_EQ(vcl::UnaskedCount(), before + 1);
}

}  // namespace
}  // namespace quornel
