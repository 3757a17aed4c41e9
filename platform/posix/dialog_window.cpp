// No windowing system is asked for here: the dialog goes to the terminal.
#include "platform/dialog_window.h"

namespace quornel::platform {

bool DialogWindowAvailable() { return false; }

bool RunDialogWindow(HWND /*owner*/, const WindowDialog& /*dialog*/, DialogWindowEvents& /*events*/) {
  return false;
}

}  // namespace quornel::platform
