/*
 * Implements the control framework behind the plug-in's dialogs: ownership and parenting of
 * components, program versus user changes to edits and combo boxes, form sizing, help dispatch,
 * tab order, and the choice of presenter that runs a modal form. Ownership is a vector of
 * unique_ptrs in each owner, while parenting is a separate list of raw pointers kept by SetParent.
 * TForm::ShowModal hands the form to CurrentPresenter, and the presenter runs the form until its
 * modal result is set.
 */
#include "plugin/framework/vcl.h"

#include <algorithm>

#include "platform/dialog_terminal.h"
#include "platform/dialog_window.h"
#include "platform/winapi.h"
#include "plugin/framework/presenters.h"

namespace quornel::vcl {

// A function-local static, built on the first call and shared by every caller in the module.
TApplication& Application() {
  static TApplication application;
  return application;
}

namespace {
// Starts true; only SetThemeServicesEnabled changes it.
bool themesEnabled = true;
}  // namespace

bool ThemeServicesEnabled() { return themesEnabled; }
void SetThemeServicesEnabled(bool enabled) { themesEnabled = enabled; }

// --- Components and controls -------------------------------------------------

TComponent::TComponent(TComponent* owner) : owner_(owner) {}
TComponent::~TComponent() = default;

// Searches only directly owned components, not their children, and returns the first match, so a
// duplicate name hides later components.
TComponent* TComponent::FindComponent(const std::string& name) const {
  for (const auto& component : components_) {
    if (component->Name() == name) {
      return component.get();
    }
  }
  return nullptr;
}

// The reference stays valid as long as the owner, because growing the vector moves the
// unique_ptrs, not the components.
TComponent& TComponent::Adopt(std::unique_ptr<TComponent> component) {
  components_.push_back(std::move(component));
  return *components_.back();
}

// Parenting is separate from ownership, and a control sits in at most one parent's list. Setting
// the same parent again moves the control to the end of its siblings, which changes the order that
// tab-order ties depend on. Passing nullptr only detaches the control.
void TControl::SetParent(TWinControl* parent) {
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->controls_.push_back(this);
  }
}

void TControl::SetText(std::u16string text) {
  text_ = std::move(text);
  TextChanged();
}

TButton::TButton(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

void TButton::Click() {
  // The form learns the result before OnClick runs, so a handler can still
  // see (or change) why the dialog is about to close.
  if (modalResult_ != mrNone) {
    // Walks up to the nearest TForm, so a button inside panels still reaches its form; with no
    // form above, the result is dropped and only OnClick runs.
    for (TControl* p = Parent(); p != nullptr; p = p->Parent()) {
      if (auto* form = dynamic_cast<TForm*>(p)) {
        form->SetModalResult(modalResult_);
        break;
      }
    }
  }
  if (OnClick) {
    OnClick(this);
  }
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
}

void TEdit::TextChanged() {
  // Setting the text from the program resets the modified flag, and the
  // change notification still fires.
  modified_ = false;
  // The caret goes back to the start on every program set. OnChange fires even when the text is
  // unchanged, because SetText does not compare.
  selStart_ = 0;
  if (OnChange) {
    OnChange(this);
  }
}

bool TEdit::UserEdit(std::u16string text, std::size_t caret) {
  if (readOnly_) {
    return false;
  }
  // Compared before the move, which empties the argument.
  const bool changed = text != text_;
  text_ = std::move(text);
  // A caret past the end is clamped: text "abc" with caret 10 gives 3. The caret moves even when
  // the text is unchanged, but the modified flag and OnChange wait for a real change.
  selStart_ = std::min(caret, text_.size());
  if (changed) {
    modified_ = true;
    if (OnChange) {
      OnChange(this);
    }
  }
  return true;
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
}

void TComboBox::SetItemIndex(int index) {
  // Anything outside 0..size-1 becomes -1: with three items, both 3 and -2 clear the selection.
  itemIndex_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

void TComboBox::UserSelect(int index) {
  // OnChange fires even when the index is out of range or equal to the current one.
  SetItemIndex(index);
  if (OnChange) {
    OnChange(this);
  }
}

std::u16string TComboBox::Text() const {
  // A drop-down list shows only its selected item, or an empty string when none is chosen; the
  // other styles return the free text.
  if (style_ == TComboBoxStyle::csDropDownList) {
    return itemIndex_ >= 0 ? items_[static_cast<std::size_t>(itemIndex_)] : std::u16string();
  }
  return text_;
}

// --- Forms --------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TWinControl(owner) {}
TForm::~TForm() = default;

namespace {

struct FrameMetrics {
  int border;   // each side
  int caption;  // title bar height
};

// Classic (unthemed) window metrics at 96 pixels per inch.
FrameMetrics Frame(TBorderStyle style) {
  // Worked example: bsDialog with a 300 by 200 client gives Width 300 + 2*3 = 306 and Height 200 +
  // 2*3 + 19 = 225.
  switch (style) {
    case TBorderStyle::bsNone:
      return {0, 0};
    case TBorderStyle::bsSingle:
    case TBorderStyle::bsDialog:
      return {3, 19};
    case TBorderStyle::bsSizeable:
      return {4, 19};
    case TBorderStyle::bsToolWindow:
      return {3, 15};
    case TBorderStyle::bsSizeToolWin:
      return {4, 15};
  }
  return {0, 0};
}

}  // namespace

int TForm::Width() const { return clientWidth_ + 2 * Frame(borderStyle_).border; }

int TForm::Height() const {
  const FrameMetrics frame = Frame(borderStyle_);
  return clientHeight_ + 2 * frame.border + frame.caption;
}

int TForm::ShowModal() {
  // Cleared first, so a result left from an earlier show is not read back as this one's.
  modalResult_ = mrNone;
  const std::shared_ptr<Presenter> presenter = CurrentPresenter();
  const int result = presenter->ShowModal(*this);
  // A presenter that returns no result counts as the close box: mrNone becomes mrCancel.
  modalResult_ = result == mrNone ? mrCancel : result;
  return modalResult_;
}

bool TForm::InvokeHelp(std::uint16_t command, std::intptr_t data) {
  // callHelp starts true. With no OnHelp, or with one that leaves callHelp set, the viewer opens
  // and the request counts as handled, whatever the handler returned.
  bool callHelp = true;
  bool handled = false;
  if (OnHelp) {
    handled = OnHelp(command, data, callHelp);
  }
  if (callHelp) {
    const std::u16string& file = Application().HelpFile();
    // data becomes the help context id; command reaches only OnHelp.
    platform::HtmlHelpW(Application().Handle(), file.c_str(), platform::HH_HELP_CONTEXT,
                        static_cast<std::uintptr_t>(data));
    handled = true;
  }
  return handled;
}

void TForm::PublishMethod(const std::string& name, TNotifyEvent handler) {
  // Publishing again under the same name replaces the handler.
  notifyMethods_[name] = std::move(handler);
}

void TForm::PublishMethod(const std::string& name, THelpEvent handler) {
  helpMethods_[name] = std::move(handler);
}

const TNotifyEvent* TForm::FindNotifyMethod(const std::string& name) const {
  const auto found = notifyMethods_.find(name);
  return found == notifyMethods_.end() ? nullptr : &found->second;
}

const THelpEvent* TForm::FindHelpMethod(const std::string& name) const {
  const auto found = helpMethods_.find(name);
  return found == helpMethods_.end() ? nullptr : &found->second;
}

void TForm::DoCreate() {
  if (OnCreate) {
    OnCreate(this);
  }
}

namespace {

void CollectTabOrder(TWinControl& parent, std::vector<TWinControl*>& out) {
  std::vector<TWinControl*> children;
  for (TControl* control : parent.Controls()) {
    // A hidden or disabled control is skipped along with everything inside it.
    if (auto* win = dynamic_cast<TWinControl*>(control); win != nullptr && win->Visible() && win->Enabled()) {
      children.push_back(win);
    }
  }
  // The unsigned cast turns -1 (no tab order) into the largest value. Orders 1, -1, 0 sort as 0,
  // 1, -1, and stable_sort keeps creation order among equal values.
  std::stable_sort(children.begin(), children.end(), [](const TWinControl* a, const TWinControl* b) {
    return static_cast<unsigned>(a->TabOrder()) < static_cast<unsigned>(b->TabOrder());  // -1 last
  });
  for (TWinControl* child : children) {
    // A control without TabStop is not listed, but its children still are, depth first, right
    // after its place.
    if (child->TabStop()) {
      out.push_back(child);
    }
    CollectTabOrder(*child, out);
  }
}

}  // namespace

std::vector<TWinControl*> TabOrderList(TForm& form) {
  std::vector<TWinControl*> list;
  CollectTabOrder(form, list);
  return list;
}

int EffectiveHelpContext(const TControl& control) {
  for (const TControl* c = &control; c != nullptr; c = c->Parent()) {
    // Zero means unset. A button with 0, inside a panel with 0, on a form with 42 yields 42, and
    // the result is 0 when no control in the chain sets a value.
    if (c->HelpContext() != 0) {
      return c->HelpContext();
    }
  }
  return 0;
}

// --- Presenters -----------------------------------------------------------------

Presenter::~Presenter() = default;

namespace {
// Empty until SetPresenter is called; while set, it overrides the automatic choice.
std::shared_ptr<Presenter> chosenPresenter;
}  // namespace

void SetPresenter(std::shared_ptr<Presenter> presenter) { chosenPresenter = std::move(presenter); }

std::shared_ptr<Presenter> CurrentPresenter() {
  if (chosenPresenter) {
    return chosenPresenter;
  }
  // All three defaults are built together on the first automatic choice and then reused.
  // Availability is checked again on every call, so the choice can differ between dialogs.
  static const std::shared_ptr<Presenter> window = MakeWindowPresenter();
  static const std::shared_ptr<Presenter> terminal = MakeTerminalPresenter();
  static const std::shared_ptr<Presenter> none = MakeNoTerminalPresenter();
  if (platform::DialogWindowAvailable()) return window;
  return platform::DialogTerminalAvailable() ? terminal : none;
}

}  // namespace quornel::vcl
