// The dialog as a window of the system's own. The form is described to the
// window control by control; what the user does comes back as events, which
// go through the same input rules as every other presenter's (focus in tab
// order, Enter for the default button only, Escape as the close box), and the
// window is brought in line with the form after each of them.
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dialog_window.h"
#include "plugin/framework/dialog_input.h"
#include "plugin/framework/presenters.h"

namespace quornel::vcl {
namespace {

using platform::WindowControl;
using platform::WindowControlKind;
using platform::WindowDialog;
using platform::WindowFont;
using platform::DialogWindowEvents;

// A control's id is kFirstId plus its index in the collected list, so the third control gets 102.
// IdOf returns 0 for a control that is not in the list, and Describe uses 0 as the parent of a
// control placed directly on the form.
constexpr int kFirstId = 100;

// bvNone and bvSpace both draw no bevel.
platform::WindowBevel Bevel(TBevelCut cut) {
  switch (cut) {
    case TBevelCut::bvLowered: return platform::WindowBevel::Lowered;
    case TBevelCut::bvRaised: return platform::WindowBevel::Raised;
    case TBevelCut::bvNone:
    case TBevelCut::bvSpace: break;
  }
  return platform::WindowBevel::None;
}

// A control that takes its parent's font shows the nearest font of its own up the chain.
WindowFont FontOf(const TControl& control) {
  // Climbs while the control takes its parent's font. An edit with ParentFont inside a panel
  // without it gets the panel's font; a control with no parent always uses its own font.
  const TControl* owner = &control;
  while (owner->ParentFont() && owner->Parent() != nullptr) owner = owner->Parent();
  const TFont& font = owner->Font();
  WindowFont out;
  out.face = font.Name;
  out.height = font.Height;
  out.charset = font.Charset;
  out.colour = font.Color;
  // Only fsBold and fsItalic reach the window; other style names are ignored.
  for (const std::string& style : font.Style) {
    if (style == "fsBold") out.bold = true;
    if (style == "fsItalic") out.italic = true;
  }
  return out;
}

class WindowSession final : public DialogWindowEvents {
 public:
  // The control list is fixed here. A control parented later has no id, is not described, and its
  // events are not mapped.
  explicit WindowSession(TForm& form) : form_(form), input_(form) { Collect(form); }

  void KeyPressed(Key key) override {
    switch (key) {
      // The second field is 0 for every key.
      case Key::Enter: input_.Press({vcl::Key::Enter, 0}); break;
      case Key::Tab: input_.Press({vcl::Key::Tab, 0}); break;
      case Key::BackTab: input_.Press({vcl::Key::BackTab, 0}); break;
      case Key::Escape: input_.Press({vcl::Key::Escape, 0}); break;
      case Key::F1: input_.Press({vcl::Key::F1, 0}); break;
    }
  }

  void Clicked(int id) override {
    // An unknown id, or one that is not a button, is ignored.
    if (auto* button = dynamic_cast<TButton*>(Control(id))) input_.Click(*button);
  }

  void Edited(int id, std::u16string_view text, std::size_t caret) override {
    auto* edit = dynamic_cast<TEdit*>(Control(id));
    // Skipped when the text already matches, so an echo of the edit's own text neither moves the
    // caret nor fires OnChange.
    if (edit != nullptr && edit->Text() != text) edit->UserEdit(std::u16string(text), caret);
  }

  void Picked(int id, int index) override {
    auto* combo = dynamic_cast<TComboBox*>(Control(id));
    // Picking the already selected item again is dropped here.
    if (combo != nullptr && index != combo->ItemIndex()) input_.Pick(*combo, index);
  }

  void Focused(int id) override {
    auto* control = dynamic_cast<TWinControl*>(Control(id));
    // Focus that is already held is not set again.
    if (control != nullptr && control != input_.Focused()) input_.Focus(control);
  }

  void Closed() override { input_.Close(); }

  WindowDialog State() override {
    // Rebuilt in full from the form on each call, so the window picks up any change a handler
    // made.
    WindowDialog dialog;
    dialog.caption = form_.Caption();
    // Only poDesigned places the window at Left and Top, though left and top are filled in either
    // way.
    dialog.placed = form_.Position() == TPosition::poDesigned;
    dialog.left = form_.Left();
    dialog.top = form_.Top();
    dialog.clientWidth = form_.ClientWidth();
    dialog.clientHeight = form_.ClientHeight();
    dialog.background = form_.Color();
    dialog.font = FontOf(form_);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      dialog.controls.push_back(Describe(*controls_[i], kFirstId + static_cast<int>(i)));
    }
    // 0 when nothing has focus or the focused control was not collected.
    dialog.focus = IdOf(input_.Focused());
    dialog.finished = input_.Done();
    return dialog;
  }

 private:
  // Depth first in creation order, so that a panel comes before what it holds.
  void Collect(const TWinControl& parent) {
    for (TControl* control : parent.Controls()) {
      // A parent is pushed before its children, so a panel's id is lower than the ids of what it
      // holds.
      controls_.push_back(control);
      if (auto* win = dynamic_cast<TWinControl*>(control)) Collect(*win);
    }
  }

  TControl* Control(int id) const {
    // An id below kFirstId or past the list gives nullptr, which every event handler here ignores.
    const int index = id - kFirstId;
    return index >= 0 && index < static_cast<int>(controls_.size()) ? controls_[static_cast<std::size_t>(index)]
                                                                     : nullptr;
  }

  int IdOf(const TControl* control) const {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      if (controls_[i] == control) return kFirstId + static_cast<int>(i);
    }
    return 0;
  }

  WindowControl Describe(const TControl& control, int id) const {
    WindowControl out;
    out.id = id;
    out.parent = control.Parent() == &form_ ? 0 : IdOf(control.Parent());
    out.left = control.Left();
    out.top = control.Top();
    out.width = control.Width();
    out.height = control.Height();
    out.text = control.Text();
    out.font = FontOf(control);
    out.background = control.Color();
    out.visible = control.Visible();
    out.enabled = control.Enabled();
    // The casts are tried in the order panel, edit, combo box, button; anything else, such as a
    // label, is described as a label.
    if (const auto* panel = dynamic_cast<const TPanel*>(&control)) {
      out.kind = WindowControlKind::Panel;
      out.bevel = Bevel(panel->BevelOuter());
      // Under themes a panel that takes its parent's background shows no colour of its own.
      out.ownBackground = !(ThemeServicesEnabled() && panel->ParentBackground());
    } else if (const auto* edit = dynamic_cast<const TEdit*>(&control)) {
      out.kind = WindowControlKind::Edit;
      // Any border style but bsNone draws a lowered edge.
      out.bevel = edit->BorderStyle() == TBorderStyle::bsNone ? platform::WindowBevel::None
                                                               : platform::WindowBevel::Lowered;
      out.readOnly = edit->ReadOnly();
      out.caret = edit->SelStart();
    } else if (const auto* combo = dynamic_cast<const TComboBox*>(&control)) {
      // Every combo box is shown as a drop-down list, whatever its Style.
      out.kind = WindowControlKind::DropDownList;
      out.items = combo->Items();
      out.itemIndex = combo->ItemIndex();
    } else if (const auto* button = dynamic_cast<const TButton*>(&control)) {
      out.kind = WindowControlKind::Button;
      out.defaultButton = button->Default();
    } else {
      out.kind = WindowControlKind::Label;
    }
    return out;
  }

  TForm& form_;
  DialogInput input_;
  std::vector<TControl*> controls_;
};

class WindowPresenter final : public Presenter {
 public:
  explicit WindowPresenter(WindowRunner run) : run_(std::move(run)) {}

  int ShowModal(TForm& form) override {
    WindowSession session(form);
    // A missing runner, or one that returns false, counts as an unasked dialog and closes the form
    // as the close box does, with mrCancel.
    if (!run_ || !run_(Application().Handle(), session.State(), session)) {
      detail::CountUnasked();
      form.CloseBox();
    }
    // Returns whatever result the form holds; TForm::ShowModal then turns mrNone into mrCancel.
    return form.ModalResult();
  }

 private:
  WindowRunner run_;
};

}  // namespace

std::shared_ptr<Presenter> MakeWindowPresenter(WindowRunner run) {
  return std::make_shared<WindowPresenter>(std::move(run));
}

}  // namespace quornel::vcl
