// Interruptions on POSIX: SIGINT, SIGTERM and SIGHUP, handled with calls
// that are safe in a signal handler (unlink, write, signal, raise).
#include "cli/interrupts.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include "cli/interrupts_internal.h"

namespace quornel::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int signal) {
  CleanUpInterrupted();
  std::signal(signal, SIG_DFL);
  std::raise(signal);  // delivered when the handler returns: the process ends by it
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

bool RemoveInterrupted(const char* path) { return ::unlink(path) != 0 && errno == ENOENT; }

void SayInterrupted(const char* text, std::size_t length) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, length);
  (void)ignored;
}

void InstallInterruptCleanup() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals) sigaddset(&action.sa_mask, s);
    for (const int s : kSignals) {
      struct sigaction previous {};
      // A signal the caller chose to ignore (nohup) stays ignored.
      if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
      sigaction(s, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

InterruptsHeld::~InterruptsHeld() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace quornel::cli
