// The presenters the framework chooses between by default.
#pragma once

#include <functional>
#include <memory>

#include "platform/dialog_terminal.h"
#include "platform/dialog_window.h"
#include "plugin/framework/vcl.h"

namespace quornel::vcl {

// Opens the terminal for one dialog; nullptr when there is none.
using TerminalOpener = std::function<std::unique_ptr<platform::DialogTerminal>()>;

// Draws the dialog on a terminal the opener gives (by default the process's
// controlling terminal, which works while standard input and output are
// files or pipes) and reads its keys. A dialog that finds no terminal ends
// as the no-terminal presenter's do.
std::shared_ptr<Presenter> MakeTerminalPresenter(TerminalOpener open = platform::OpenDialogTerminal);

// Shows the dialog as a window of the system's own, which the runner makes
// (by default platform::RunDialogWindow, owned by the application's window).
// A dialog whose window cannot be made ends as the no-terminal presenter's do.
using WindowRunner = std::function<bool(platform::HWND owner, const platform::WindowDialog& dialog,
                                        platform::DialogWindowEvents& events)>;
std::shared_ptr<Presenter> MakeWindowPresenter(WindowRunner run = platform::RunDialogWindow);

// Acts as if the user closed the dialog (mrCancel) and counts it.
std::shared_ptr<Presenter> MakeNoTerminalPresenter();

namespace detail {
void CountUnasked();
}  // namespace detail

}  // namespace quornel::vcl
