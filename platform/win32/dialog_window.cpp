// The dialog window on Windows. Interim: no window yet, so a dialog ends as
// if closed.
#include "platform/dialog_window.h"

namespace quornel::platform {

bool DialogWindowAvailable() { return false; }

bool RunDialogWindow(HWND /*owner*/, const WindowDialog& /*dialog*/, DialogWindowEvents& /*events*/) {
  return false;
}

}  // namespace quornel::platform
