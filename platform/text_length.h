// The length of a zero-terminated UTF-16 text, for the texts of megabytes
// that cross the plug-in protocol (the host's text going in, the filter's
// result coming back).
#pragma once

#include <cstddef>

namespace quornel::platform {

[[nodiscard]] std::size_t TextLength(const char16_t* text);

}  // namespace quornel::platform
