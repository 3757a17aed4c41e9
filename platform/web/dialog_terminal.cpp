// A page has no terminal: the dialog is never drawn on one here.
#include "platform/dialog_terminal.h"

namespace quornel::platform {

bool DialogTerminalAvailable() { return false; }

int TerminalColumns(char32_t) { return -1; }

std::unique_ptr<DialogTerminal> OpenDialogTerminal() { return nullptr; }

}  // namespace quornel::platform
