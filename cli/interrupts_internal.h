// What the interruption handlers of each system (interrupts_posix.cpp,
// interrupts_win32.cpp) share with the slots of interrupts.cpp.
#pragma once

#include <cstddef>

namespace quornel::cli {

// Removes each armed slot's temporary file and says what became of its
// original; safe in a POSIX signal handler.
void CleanUpInterrupted();

// The system's own: removes `path` (UTF-8), true when it was gone already;
// writes `text` to standard error.
bool RemoveInterrupted(const char* path);
void SayInterrupted(const char* text, std::size_t length);

}  // namespace quornel::cli
