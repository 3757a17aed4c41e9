// What LoadLibraryW leaves beyond its last-error code when it cannot load a
// module from a file: the system's own words, for a message to the user.
#pragma once

#include <string>

namespace quornel::platform {

// Why this thread's last LoadLibraryW of a file failed ("" when the system
// said nothing, or when the last load succeeded).
[[nodiscard]] std::string LastModuleLoadError();

}  // namespace quornel::platform
