// Paths held as UTF-8, as the program holds every name, whatever the
// system's own narrow encoding: on POSIX a name's bytes are the name; on
// Windows a std::filesystem::path made from a std::string would read it in
// the ANSI code page (and .string() would write it so, failing on what that
// code page lacks).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quornel::platform {

[[nodiscard]] inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

[[nodiscard]] inline std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

}  // namespace quornel::platform
