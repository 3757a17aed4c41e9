// A run that SIGINT, SIGTERM or SIGHUP ends leaves nothing half-written: the
// temporary files it has open are removed, a line on standard error says
// what happened, and the signal then ends the process as it would have, so
// the exit status names it (130 for SIGINT in a shell).
#pragma once

#include <csignal>
#include <string>

namespace quornel::cli {

// Installs the handlers (once per process).
void InstallInterruptCleanup();

// Removes `path` should a signal end the run, and names `original` as left
// unchanged. Returns a slot for Forget, or -1 when all slots are taken.
[[nodiscard]] int RemoveOnInterrupt(const std::string& path, const std::string& original);
void Forget(int slot);

// Blocks the handled signals while it lives, so a temporary file is never
// created without its removal being arranged.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t saved_;  // the thread's previous signal mask
};

}  // namespace quornel::cli
