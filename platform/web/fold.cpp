// FoldStringW is not in the web build yet: its digit and compatibility
// folds need tables the browser does not offer. It fails as a system
// without the call would.
#include "platform/winapi.h"

namespace quornel::platform {

int FoldStringW(DWORD, LPCWSTR, int, LPWSTR, int) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return 0;
}

}  // namespace quornel::platform
