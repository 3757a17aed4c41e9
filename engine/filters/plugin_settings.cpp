#include "engine/filters/plugin_settings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quornel::engine {

void UseAnsiCodePage(std::optional<std::uint32_t> codePage) {
  if (codePage) {
    setenv("QUORNEL_ACP", std::to_string(*codePage).c_str(), 1);
  } else if (std::getenv("QUORNEL_ACP") == nullptr) {
    setenv("QUORNEL_ACP", "932", 1);
  }
}

void UseMimeDatabaseIn(const std::vector<std::string>& directories) {
  if (const char* named = std::getenv("QUORNEL_MIME_DATABASE"); named != nullptr && *named != 0) {
    return;
  }
  std::error_code ec;
  for (const std::string& directory : directories) {
    const std::filesystem::path database = std::filesystem::path(directory) / "mime_database.reg";
    if (std::filesystem::is_regular_file(database, ec)) {
      setenv("QUORNEL_MIME_DATABASE", database.c_str(), 1);
      return;
    }
  }
}

}  // namespace quornel::engine
