// The system's ANSI and OEM code pages and the user's locale, as Windows
// reports them.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

UINT GetACP() { return ::GetACP(); }

UINT GetOEMCP() { return ::GetOEMCP(); }

LCID GetUserDefaultLCID() { return ::GetUserDefaultLCID(); }

}  // namespace quornel::platform
