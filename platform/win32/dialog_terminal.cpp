// The terminal dialog does not exist on Windows: the dialog is a window of
// its own there (dialog_window.h), so no terminal is offered.
#include "platform/dialog_terminal.h"

#include "platform/win32/windows_api.h"

namespace quornel::platform {

bool DialogTerminalAvailable() { return false; }

std::unique_ptr<DialogTerminal> OpenDialogTerminal() { return nullptr; }

// Nothing draws on a terminal here; the widths follow the system's character
// types, so that text laid out in cells still measures sensibly.
int TerminalColumns(char32_t c) {
  if (c > 0xFFFF) return c >= 0x20000 && c <= 0x3FFFD ? 2 : 1;  // planes 2 and 3 hold CJK ideographs
  const ::WCHAR unit = static_cast<::WCHAR>(c);
  ::WORD type1 = 0;
  ::WORD type3 = 0;
  ::GetStringTypeW(CT_CTYPE1, &unit, 1, &type1);
  ::GetStringTypeW(CT_CTYPE3, &unit, 1, &type3);
  if ((type1 & C1_CNTRL) != 0 || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  if ((type3 & C3_NONSPACING) != 0) return 0;
  return (type3 & (C3_FULLWIDTH | C3_IDEOGRAPH)) != 0 ||
                 ((type3 & (C3_HIRAGANA | C3_KATAKANA)) != 0 && (type3 & C3_HALFWIDTH) == 0)
             ? 2
             : 1;
}

}  // namespace quornel::platform
