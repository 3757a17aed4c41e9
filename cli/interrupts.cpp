#include "cli/interrupts.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#include "cli/i18n.h"
#include "cli/interrupts_internal.h"

namespace quornel::cli {

namespace {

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

}  // namespace

// A temporary file that is gone was renamed over its original already (the
// interruption came between the rename and Forget): that is said rather
// than that the original is unchanged.
void CleanUpInterrupted() {
  for (Slot& slot : slots) {
    if (!slot.used.load(std::memory_order_acquire)) continue;
    const bool renamed = RemoveInterrupted(slot.path);
    const Slot::Message& message = renamed ? slot.alreadyReplaced : slot.leftUnchanged;
    SayInterrupted(message.text, message.length);
  }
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

}  // namespace quornel::cli
