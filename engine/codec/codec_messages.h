// Pieces of the messages the host's decoder and encoder give.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quornel::engine::detail {

inline std::string AtOffset(const std::string& what, std::uint64_t offset) {
  return what + " at byte offset " + std::to_string(offset);
}

inline std::string Hex(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

}  // namespace quornel::engine::detail
