// A modal dialog in a window of the system's own. The UI framework describes
// its form as a list of controls and answers for what the user does; the
// window draws the controls with the system's own classes (static text,
// edit, drop-down list, push button), runs its own message loop on the
// calling thread with the owner disabled, and after every event brings its
// controls in line with the form as the framework now describes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi.h"

namespace quornel::platform {

// An RGB colour 0x00BBGGRR, or a system colour 0xFF0000nn, nn being the
// system's colour index (5 the window background, 8 the window text, 15 the
// button face).
using WindowColour = std::uint32_t;

struct WindowFont {
  std::u16string face;
  int height = -12;  // as the system's font height: negative = character height in pixels
  bool bold = false;
  bool italic = false;
  std::uint8_t charset = 1;  // 128 = Shift_JIS
  WindowColour colour = 0xFF000008;
};

enum class WindowControlKind { Label, Panel, Edit, DropDownList, Button };
enum class WindowBevel { None, Lowered, Raised };

struct WindowControl {
  int id = 0;      // unique within the dialog, 100 or more
  int parent = 0;  // the panel it lies in; 0: the dialog's client area
  WindowControlKind kind = WindowControlKind::Label;
  int left = 0, top = 0, width = 0, height = 0;  // pixels, in the parent's client area
  std::u16string text;                            // caption, or an edit's text
  WindowFont font;
  WindowColour background = 0xFF00000F;
  bool ownBackground = true;  // false: the parent's background shows through
  WindowBevel bevel = WindowBevel::None;  // a panel's outer bevel
  bool visible = true;
  bool enabled = true;
  bool readOnly = false;       // Edit
  bool defaultButton = false;  // Button: Enter presses it
  std::vector<std::u16string> items;  // DropDownList
  int itemIndex = -1;                 // DropDownList
  std::size_t caret = 0;              // Edit: UTF-16 index
};

struct WindowDialog {
  std::u16string caption;
  int left = 0, top = 0;  // outer position on the screen, when `placed`
  bool placed = false;    // false: centred on the primary monitor's work area
  int clientWidth = 0, clientHeight = 0;
  WindowColour background = 0xFF00000F;
  WindowFont font;
  // Parents before what they hold. The window takes no tab order of its own:
  // Tab goes to the framework (KeyPressed), which moves the focus.
  std::vector<WindowControl> controls;
  int focus = 0;  // the control with the keyboard focus; 0: none
  bool finished = false;
};

// What the user did, told to the framework as it happens. The window calls
// State() after each event and applies what changed: texts, colours, enabled
// and read-only states, the default button, the selected item, the focus.
// It ends its loop once State() says `finished`.
class DialogWindowEvents {
 public:
  virtual ~DialogWindowEvents() = default;
  // Keys whose meaning is the form's, not a control's: Enter (the default
  // button, if any), Tab and Shift+Tab (the next control in tab order), Escape
  // (close), F1 (help for the focused control).
  enum class Key { Enter, Tab, BackTab, Escape, F1 };
  virtual void KeyPressed(Key key) = 0;
  virtual void Clicked(int id) = 0;  // a button pressed (mouse, or Space)
  virtual void Edited(int id, std::u16string_view text, std::size_t caret) = 0;  // the user typed
  virtual void Picked(int id, int index) = 0;  // an item chosen in a list
  virtual void Focused(int id) = 0;            // the user moved the focus (a click)
  virtual void Closed() = 0;                   // the close box, or Alt+F4
  [[nodiscard]] virtual WindowDialog State() = 0;
};

// Whether this system can show such a window (Windows: yes; elsewhere: no).
[[nodiscard]] bool DialogWindowAvailable();

// Shows the dialog modally, owned by `owner` (may be null), and returns once
// State() says `finished`. False when no window could be made; the events
// then heard nothing.
[[nodiscard]] bool RunDialogWindow(HWND owner, const WindowDialog& dialog, DialogWindowEvents& events);

}  // namespace quornel::platform
