#include "platform/posix/regedit_file.h"
#include "platform/winapi.h"

namespace quornel::platform {

int CompareStringOrdinal(LPCWSTR a, int aLength, LPCWSTR b, int bLength, BOOL ignoreCase) {
  if (a == nullptr || b == nullptr || aLength < -1 || bLength < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view left = aLength == -1 ? std::u16string_view(a) : std::u16string_view(a, static_cast<std::size_t>(aLength));
  std::u16string_view right = bLength == -1 ? std::u16string_view(b) : std::u16string_view(b, static_cast<std::size_t>(bLength));
  int order = 0;
  if (ignoreCase) {
    // The registry's own rule for names, so a name found this way is the
    // name RegOpenKeyExW opens.
    order = posix::NameKey(left).compare(posix::NameKey(right));
  } else {
    order = left.compare(right);
  }
  SetLastError(ERROR_SUCCESS);
  return order < 0 ? CSTR_LESS_THAN : order == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

}  // namespace quornel::platform
