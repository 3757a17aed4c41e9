// The dialog window on Windows: a top-level window of a class of our own with
// the system's own controls in it, and a modal loop of its own. The loop does
// not use the dialog manager (IsDialogMessage): Enter, Tab, Escape and F1
// mean what the form says, so they go to the framework before any control
// sees them; every other key goes to the focused control as usual.
// windows_api.h comes first: it sets the system's headers apart from ours.
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_window.h"
#include "platform/win32/dialog_gdi.h"

namespace quornel::platform {
namespace {

using win32::DialogGdi;

constexpr wchar_t kDialogClass[] = L"QuornelDialogWindow";
constexpr wchar_t kPanelClass[] = L"QuornelDialogPanel";
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

const wchar_t* Wide(const std::u16string& text) { return win32::SystemText(text.c_str()); }

std::u16string WindowText(::HWND window) {
  std::u16string text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, u'\0');
  const int length = ::GetWindowTextW(window, win32::SystemText(text.data()), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return text;
}

// The module this code lies in (the plug-in DLL, not the host's program):
// the window classes belong to it.
::HINSTANCE ThisModule() {
  static const int anchor = 0;
  ::HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<::LPCWSTR>(&anchor), &module);
  return module;
}

// Both classes' procedure: the dialog and its panels answer to one Window.
::LRESULT CALLBACK Procedure(::HWND window, ::UINT message, ::WPARAM wParam, ::LPARAM lParam);

bool RegisterWindowClass(::HINSTANCE module, const wchar_t* name, ::WNDPROC procedure) {
  ::WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  // IDC_ARROW is a resource number in a pointer, spelt for the narrow call.
  windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<::LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = name;
  // A module unloaded and loaded again at the same address finds its class
  // still registered, with this same procedure.
  return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool RegisterClasses(::HINSTANCE module) {
  static const bool registered = RegisterWindowClass(module, kDialogClass, Procedure) &&
                                 RegisterWindowClass(module, kPanelClass, Procedure);
  return registered;
}

class Window {
 public:
  Window(const WindowDialog& dialog, DialogWindowEvents& events) : dialog_(dialog), events_(events) {}
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  // Makes the window and its controls, hidden; false when the system would not.
  bool Create(::HWND owner);
  void Run();

  ::LRESULT Handle(::HWND window, ::UINT message, ::WPARAM wParam, ::LPARAM lParam);

 private:
  ::HWND MakeControl(const WindowControl& control, ::HINSTANCE module);
  void FitDroppedList(::HWND combo, std::size_t itemCount);

  // Tells the framework what the user did, then shows what it made of it.
  // Nothing is told while the window is bringing itself in line: those
  // changes are the framework's own.
  template <class Tell>
  void Report(Tell tell) {
    if (applying_ || destroyed_) return;
    tell();
    Apply(events_.State());
  }
  bool FormKey(const ::MSG& message);
  void NoticeFocus();
  void Command(::HWND control, int code);

  void Apply(WindowDialog next);
  void ApplyControl(std::size_t index, const WindowControl& was);
  void ApplyFocus(bool force);

  std::size_t IndexOf(::HWND control) const;
  std::size_t IndexOfId(int id) const;
  ::HWND FocusWindow() const;
  WindowColour Background(const WindowControl& control) const;
  ::HBRUSH ControlColours(::HDC dc, ::HWND control);
  void PaintPanel(::HWND panel);

  WindowDialog dialog_;  // as the window shows it
  DialogWindowEvents& events_;
  DialogGdi gdi_;
  ::HWND window_ = nullptr;
  std::vector<::HWND> controls_;  // beside dialog_.controls
  ::HWND disabledOwner_ = nullptr;
  bool applying_ = false;
  bool closing_ = false;    // we are destroying the window
  bool destroyed_ = false;  // someone else did
};

::LRESULT CALLBACK Procedure(::HWND window, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const ::CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<::LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  return self != nullptr ? self->Handle(window, message, wParam, lParam)
                         : ::DefWindowProcW(window, message, wParam, lParam);
}

Window::~Window() {
  // The owner gets its input back before the dialog goes, so that the
  // system hands the activation to it and not to some other program.
  if (disabledOwner_ != nullptr) ::EnableWindow(disabledOwner_, TRUE);
  if (window_ != nullptr && !destroyed_) {
    closing_ = true;
    ::DestroyWindow(window_);
  }
}

bool Window::Create(::HWND owner) {
  const ::HINSTANCE module = ThisModule();
  if (module == nullptr || !RegisterClasses(module)) return false;
  if (owner != nullptr) owner = ::IsWindow(owner) ? ::GetAncestor(owner, GA_ROOT) : nullptr;

  // A dialog template's DS_MODALFRAME; a window of our own class gets that
  // frame from WS_EX_DLGMODALFRAME.
  const ::DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const ::DWORD exStyle = WS_EX_DLGMODALFRAME;
  ::RECT outer{0, 0, dialog_.clientWidth, dialog_.clientHeight};
  if (!::AdjustWindowRectEx(&outer, style, FALSE, exStyle)) return false;
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  int left = dialog_.left;
  int top = dialog_.top;
  if (!dialog_.placed) {
    ::RECT work{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) work = {0, 0, width, height};
    left = work.left + (work.right - work.left - width) / 2;
    top = work.top + (work.bottom - work.top - height) / 2;
  }
  applying_ = true;  // creating sends notifications of its own
  window_ = ::CreateWindowExW(exStyle, kDialogClass, Wide(dialog_.caption), style, left, top, width, height,
                              owner, nullptr, module, this);
  if (window_ == nullptr) return false;
  for (const WindowControl& control : dialog_.controls) {
    const ::HWND made = MakeControl(control, module);
    if (made == nullptr) return false;
    controls_.push_back(made);
  }
  applying_ = false;
  if (owner != nullptr && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    disabledOwner_ = owner;
  }
  return true;
}

::HWND Window::MakeControl(const WindowControl& control, ::HINSTANCE module) {
  ::HWND parent = window_;
  if (control.parent != 0) {
    const std::size_t at = IndexOfId(control.parent);
    if (at == kNone || at >= controls_.size()) return nullptr;  // parents come first
    parent = controls_[at];
  }
  ::DWORD style = WS_CHILD | (control.visible ? WS_VISIBLE : 0) | (control.enabled ? 0 : WS_DISABLED);
  ::DWORD exStyle = 0;
  const wchar_t* className = L"STATIC";
  std::u16string text = control.text;
  switch (control.kind) {
    case WindowControlKind::Label: style |= SS_LEFT | SS_NOPREFIX; break;
    case WindowControlKind::Panel:
      className = kPanelClass;  // paints its caption itself, from dialog_
      style |= WS_CLIPCHILDREN;
      break;
    case WindowControlKind::Edit:
      className = L"EDIT";
      style |= ES_LEFT | ES_AUTOHSCROLL | (control.readOnly ? ES_READONLY : 0);
      if (control.bevel != WindowBevel::None) exStyle |= WS_EX_CLIENTEDGE;
      break;
    case WindowControlKind::DropDownList:
      className = L"COMBOBOX";
      style |= CBS_DROPDOWNLIST | WS_VSCROLL;
      text.clear();
      break;
    case WindowControlKind::Button:
      className = L"BUTTON";
      style |= control.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
  }
  const ::HWND made = ::CreateWindowExW(
      exStyle, className, Wide(text), style, control.left, control.top, control.width, control.height, parent,
      reinterpret_cast<::HMENU>(static_cast<::INT_PTR>(control.id)), module, this);
  if (made == nullptr) return nullptr;
  ::SendMessageW(made, WM_SETFONT, reinterpret_cast<::WPARAM>(gdi_.Font(control.font)), FALSE);
  if (control.kind == WindowControlKind::DropDownList) {
    for (const std::u16string& item : control.items) {
      ::SendMessageW(made, CB_ADDSTRING, 0, reinterpret_cast<::LPARAM>(Wide(item)));
    }
    ::SendMessageW(made, CB_SETCURSEL, static_cast<::WPARAM>(control.itemIndex), 0);
    FitDroppedList(made, control.items.size());
  }
  return made;
}

// A drop-down list's window height is that of its field and its dropped list
// together; the form gives the field's. Tall enough for every item (the
// font decides the item height only once it is set).
void Window::FitDroppedList(::HWND combo, std::size_t itemCount) {
  ::RECT field{};
  ::GetWindowRect(combo, &field);
  const auto itemHeight = static_cast<int>(::SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  const int listHeight = static_cast<int>(itemCount > 0 ? itemCount : 1) * itemHeight + 2;  // its border
  ::SetWindowPos(combo, nullptr, 0, 0, field.right - field.left, field.bottom - field.top + listHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::Run() {
  ::ShowWindow(window_, SW_SHOW);
  ::UpdateWindow(window_);
  ApplyFocus(true);
  ::MSG message{};
  bool quit = false;
  while (!dialog_.finished) {
    const ::BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The program is ending (WM_QUIT): the dialog goes as if closed, and
      // the quit goes on to the loop that waits for it.
      quit = got == 0;
      Report([this] { events_.Closed(); });
      break;
    }
    if (FormKey(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    if (destroyed_) {
      // Destroyed from outside (its owner went): nothing left to show.
      events_.Closed();
      break;
    }
    NoticeFocus();
  }
  if (quit) ::PostQuitMessage(static_cast<int>(message.wParam));
}

bool Window::FormKey(const ::MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  if (message.hwnd != window_ && !::IsChild(window_, message.hwnd)) return false;
  using Key = DialogWindowEvents::Key;
  Key key{};
  switch (message.wParam) {
    case VK_RETURN: key = Key::Enter; break;
    case VK_ESCAPE: key = Key::Escape; break;
    case VK_TAB: key = ::GetKeyState(VK_SHIFT) < 0 ? Key::BackTab : Key::Tab; break;
    case VK_F1: key = Key::F1; break;
    default: return false;
  }
  // An open drop-down list takes Enter and Escape itself: they close it.
  if (key == Key::Enter || key == Key::Escape) {
    const std::size_t at = IndexOf(message.hwnd);
    if (at != kNone && dialog_.controls[at].kind == WindowControlKind::DropDownList &&
        ::SendMessageW(message.hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0) {
      return false;
    }
  }
  Report([this, key] { events_.KeyPressed(key); });
  return true;
}

// A control the user clicked into has the focus now; the focus the window
// sets itself always matches what the framework said, so it is not told back.
void Window::NoticeFocus() {
  const ::HWND focus = ::GetFocus();
  if (focus == nullptr || focus == FocusWindow()) return;
  const std::size_t at = IndexOf(focus);
  if (at == kNone) return;
  const int id = dialog_.controls[at].id;
  Report([this, id] { events_.Focused(id); });
}

void Window::Command(::HWND control, int code) {
  const std::size_t at = IndexOf(control);
  if (at == kNone) return;
  const WindowControl& described = dialog_.controls[at];
  const int id = described.id;
  if (described.kind == WindowControlKind::Edit && code == EN_CHANGE) {
    ::DWORD start = 0;
    ::DWORD end = 0;
    ::SendMessageW(control, EM_GETSEL, reinterpret_cast<::WPARAM>(&start), reinterpret_cast<::LPARAM>(&end));
    const std::u16string text = WindowText(control);
    Report([this, id, &text, end] { events_.Edited(id, text, end); });
  } else if (described.kind == WindowControlKind::DropDownList && code == CBN_SELCHANGE) {
    const auto index = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
    Report([this, id, index] { events_.Picked(id, index); });
  } else if (described.kind == WindowControlKind::Button && code == BN_CLICKED) {
    Report([this, id] { events_.Clicked(id); });
  }
}

// The framework describes the same controls in the same order every time;
// what changed between two descriptions is brought to the controls.
void Window::Apply(WindowDialog next) {
  applying_ = true;
  const WindowDialog was = std::exchange(dialog_, std::move(next));
  if (dialog_.caption != was.caption) ::SetWindowTextW(window_, Wide(dialog_.caption));
  if (dialog_.background != was.background) ::InvalidateRect(window_, nullptr, TRUE);
  const std::size_t count = std::min({controls_.size(), dialog_.controls.size(), was.controls.size()});
  for (std::size_t i = 0; i < count; ++i) ApplyControl(i, was.controls[i]);
  ApplyFocus(false);
  applying_ = false;
}

void Window::ApplyControl(std::size_t index, const WindowControl& was) {
  const ::HWND window = controls_[index];
  const WindowControl& now = dialog_.controls[index];
  const ::LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  if (now.kind == WindowControlKind::Edit) {
    // Compared with what the control holds: the user's typing is in there.
    if (WindowText(window) != now.text) {
      ::SetWindowTextW(window, Wide(now.text));
      ::SendMessageW(window, EM_SETSEL, now.caret, now.caret);
      ::SendMessageW(window, EM_SCROLLCARET, 0, 0);
    }
    if (((style & ES_READONLY) != 0) != now.readOnly) ::SendMessageW(window, EM_SETREADONLY, now.readOnly, 0);
  } else if (now.text != was.text && now.kind != WindowControlKind::DropDownList) {
    ::SetWindowTextW(window, Wide(now.text));
  }
  if (const ::HFONT font = gdi_.Font(now.font); font != gdi_.Font(was.font)) {
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<::WPARAM>(font), TRUE);
  }
  if (now.background != was.background || now.ownBackground != was.ownBackground ||
      now.font.colour != was.font.colour || now.bevel != was.bevel ||
      (now.kind == WindowControlKind::Panel && now.text != was.text)) {
    ::InvalidateRect(window, nullptr, TRUE);
  }
  if ((::IsWindowEnabled(window) != FALSE) != now.enabled) ::EnableWindow(window, now.enabled);
  if (((style & WS_VISIBLE) != 0) != now.visible) ::ShowWindow(window, now.visible ? SW_SHOWNA : SW_HIDE);
  if (now.kind == WindowControlKind::Button) {
    const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (isDefault != now.defaultButton) {
      ::SendMessageW(window, BM_SETSTYLE, now.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
  }
  if (now.kind == WindowControlKind::DropDownList) {
    if (now.items != was.items) {
      ::SendMessageW(window, CB_RESETCONTENT, 0, 0);
      for (const std::u16string& item : now.items) {
        ::SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<::LPARAM>(Wide(item)));
      }
      FitDroppedList(window, now.items.size());
    }
    if (::SendMessageW(window, CB_GETCURSEL, 0, 0) != now.itemIndex) {
      ::SendMessageW(window, CB_SETCURSEL, static_cast<::WPARAM>(now.itemIndex), 0);
    }
  }
}

// An edit the window moves the focus to gets its caret where the framework
// keeps it (the edit itself would keep its own).
void Window::ApplyFocus(bool force) {
  const ::HWND target = FocusWindow();
  if (target == nullptr || (!force && ::GetFocus() == target)) return;
  ::SetFocus(target);
  const std::size_t at = IndexOf(target);
  if (dialog_.controls[at].kind == WindowControlKind::Edit) {
    const std::size_t caret = dialog_.controls[at].caret;
    ::SendMessageW(target, EM_SETSEL, caret, caret);
  }
}

std::size_t Window::IndexOf(::HWND control) const {
  const std::size_t count = std::min(controls_.size(), dialog_.controls.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (controls_[i] == control) return i;
  }
  return kNone;
}

std::size_t Window::IndexOfId(int id) const {
  for (std::size_t i = 0; i < dialog_.controls.size(); ++i) {
    if (dialog_.controls[i].id == id) return i;
  }
  return kNone;
}

::HWND Window::FocusWindow() const {
  const std::size_t at = dialog_.focus != 0 ? IndexOfId(dialog_.focus) : kNone;
  return at < controls_.size() ? controls_[at] : nullptr;
}

WindowColour Window::Background(const WindowControl& control) const {
  const WindowControl* at = &control;
  while (!at->ownBackground) {
    const std::size_t parent = at->parent != 0 ? IndexOfId(at->parent) : kNone;
    if (parent == kNone) return dialog_.background;
    at = &dialog_.controls[parent];
  }
  return at->background;
}

// Static texts and edits ask their parent for their colours just before they
// draw (read-only edits as static ones do). Null: not one of ours.
::HBRUSH Window::ControlColours(::HDC dc, ::HWND control) {
  const std::size_t at = IndexOf(control);
  if (at == kNone) return nullptr;
  const WindowControl& described = dialog_.controls[at];
  const WindowColour background = Background(described);
  ::SetTextColor(dc, DialogGdi::Colour(described.font.colour));
  ::SetBkColor(dc, DialogGdi::Colour(background));
  return gdi_.Brush(background);
}

void Window::PaintPanel(::HWND panel) {
  ::PAINTSTRUCT paint{};
  const ::HDC dc = ::BeginPaint(panel, &paint);
  if (const std::size_t at = IndexOf(panel); dc != nullptr && at != kNone) {
    const WindowControl& described = dialog_.controls[at];
    ::RECT rect{};
    ::GetClientRect(panel, &rect);
    if (const ::HBRUSH brush = gdi_.Brush(Background(described)); brush != nullptr) {
      ::FillRect(dc, &rect, brush);
    }
    if (described.bevel != WindowBevel::None) {
      ::DrawEdge(dc, &rect, described.bevel == WindowBevel::Lowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                 BF_RECT);
    }
    const ::HGDIOBJ oldFont = ::SelectObject(dc, gdi_.Font(described.font));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, DialogGdi::Colour(described.font.colour));
    ::DrawTextW(dc, Wide(described.text), static_cast<int>(described.text.size()), &rect,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);
  }
  ::EndPaint(panel, &paint);
}

::LRESULT Window::Handle(::HWND window, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  const bool isDialog = window == window_ || window_ == nullptr;  // before CreateWindowExW returns
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (const ::HBRUSH brush =
              ControlColours(reinterpret_cast<::HDC>(wParam), reinterpret_cast<::HWND>(lParam))) {
        return reinterpret_cast<::LRESULT>(brush);
      }
      break;
    case WM_COMMAND:
      if (lParam != 0) Command(reinterpret_cast<::HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_ERASEBKGND:
      if (!isDialog) return 1;  // the panel paints all of itself
      if (const ::HBRUSH brush = gdi_.Brush(dialog_.background); brush != nullptr) {
        ::RECT rect{};
        ::GetClientRect(window, &rect);
        ::FillRect(reinterpret_cast<::HDC>(wParam), &rect, brush);
        return 1;
      }
      break;
    case WM_PAINT:
      if (!isDialog) {
        PaintPanel(window);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      // Activated again: the focus goes back where the framework has it.
      if (isDialog) ApplyFocus(true);
      return 0;
    case WM_CLOSE:
      if (isDialog) Report([this] { events_.Closed(); });
      return 0;
    case WM_DESTROY:
      if (isDialog && !closing_) destroyed_ = true;
      break;
    default: break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool DialogWindowAvailable() { return true; }

bool RunDialogWindow(HWND owner, const WindowDialog& dialog, DialogWindowEvents& events) {
  Window window(dialog, events);
  if (!window.Create(static_cast<::HWND>(owner))) return false;
  window.Run();
  return true;
}

}  // namespace quornel::platform
