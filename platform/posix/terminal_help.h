// The help viewer's window while a dialog holds the terminal: the user's
// pager on the same terminal, with the dialog's screen put back afterwards.
#pragma once

#include <string>

#include "platform/help_display.h"

namespace quornel::platform::detail {

class TerminalHelp final : public HelpDisplay {
 public:
  // `ttyFd` is the terminal the dialog's curses screen runs on.
  explicit TerminalHelp(int ttyFd) : ttyFd_(ttyFd) {}

  bool ShowTopic(const std::string& topicPath) override;

 private:
  int ttyFd_;
};

}  // namespace quornel::platform::detail
