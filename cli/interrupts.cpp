#include "cli/interrupts.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "cli/i18n.h"

namespace quornel::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void Append(char* buffer, std::size_t& length, std::size_t capacity, const char* text) {
  const std::size_t n = std::strlen(text);
  const std::size_t take = n < capacity - length ? n : capacity - length;
  std::memcpy(buffer + length, text, take);
  length += take;
}

// A run has at most one temporary file at a time; a few slots leave room.
// Everything the handler reads is written before `used` is set, the two
// messages it may say among it: a handler may not translate.
struct Slot {
  std::atomic<bool> used{false};
  char path[4096];
  struct Message {
    char text[8192];  // "quornel: interrupted; <original> was left unchanged ...\n"
    std::size_t length = 0;
  } leftUnchanged, alreadyReplaced;
};

Slot slots[4];

void Compose(Slot::Message& message, const std::string& text) {
  message.length = 0;
  // However long the name, the line ends.
  Append(message.text, message.length, sizeof message.text - 1, "quornel: ");
  Append(message.text, message.length, sizeof message.text - 1, text.c_str());
  message.text[message.length++] = '\n';
}

extern "C" void OnInterrupt(int signal) {
  // Only calls that are safe in a signal handler: unlink, write, signal, raise.
  // A temporary file that is gone was renamed over its original already
  // (the signal came between the rename and Forget): say so rather than
  // that the original is unchanged.
  for (Slot& slot : slots) {
    if (!slot.used.load(std::memory_order_acquire)) continue;
    const bool renamed = ::unlink(slot.path) != 0 && errno == ENOENT;
    const Slot::Message& message = renamed ? slot.alreadyReplaced : slot.leftUnchanged;
    const ssize_t ignored = ::write(STDERR_FILENO, message.text, message.length);
    (void)ignored;
  }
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

int RemoveOnInterrupt(const std::string& path, const std::string& original) {
  if (path.size() >= sizeof slots[0].path) return -1;
  for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
    Slot& slot = slots[i];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    Compose(slot.leftUnchanged,
            Format(_("interrupted; {0} was left unchanged and the temporary file removed"), original));
    Compose(slot.alreadyReplaced,
            Format(_("interrupted; {0} had already been replaced by its filtered text"), original));
    slot.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0 && slot < static_cast<int>(std::size(slots))) {
    slots[slot].used.store(false, std::memory_order_release);
  }
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

InterruptsHeld::~InterruptsHeld() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace quornel::cli
