// Interruptions on Windows: Ctrl+C, Ctrl+Break and the console's closing
// come to a handler on a thread of their own, which takes the same lock as
// InterruptsHeld, cleans up and then lets the system end the process as it
// would have.
#include "cli/interrupts.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "cli/interrupts_internal.h"
#include "cli/system.h"

namespace quornel::cli {

namespace {

std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      // Held while the files are removed: the run is not to rename one of
      // them meanwhile.
      HandlerLock().lock();
      CleanUpInterrupted();
      return FALSE;  // the next handler, the system's, ends the process
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool RemoveInterrupted(const char* path) {
  if (::DeleteFileW(PathOf(path).wstring().c_str())) return false;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void SayInterrupted(const char* text, std::size_t length) {
  (void)::_write(2, text, static_cast<unsigned>(length));
}

void InstallInterruptCleanup() {
  static const bool installed = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)installed;
}

InterruptsHeld::InterruptsHeld() { HandlerLock().lock(); }

InterruptsHeld::~InterruptsHeld() { HandlerLock().unlock(); }

}  // namespace quornel::cli
