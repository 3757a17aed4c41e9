// A run that SIGINT, SIGTERM or SIGHUP ends leaves nothing half-written: the
// temporary files it has open are removed, a line on standard error says
// what happened, and the signal then ends the process as it would have, so
// the exit status names it (130 for SIGINT in a shell). On Windows the same
// holds for Ctrl+C, Ctrl+Break and the console's closing, which end the
// process as they would have (interrupts_win32.cpp).
#pragma once

#include <string>
#ifndef _WIN32
#include <csignal>
#endif

namespace quornel::cli {

// Installs the handlers (once per process).
void InstallInterruptCleanup();

// Removes `path` should a signal end the run, and names `original` as left
// unchanged. Returns a slot for Forget, or -1 when all slots are taken.
[[nodiscard]] int RemoveOnInterrupt(const std::string& path, const std::string& original);
void Forget(int slot);

// Holds off the handler while it lives, so a temporary file is never
// created without its removal being arranged.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t saved_;  // the thread's previous signal mask
#endif
};

}  // namespace quornel::cli
