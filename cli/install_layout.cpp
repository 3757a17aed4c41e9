#include "cli/install_layout.h"

#include <filesystem>
#include <system_error>

namespace quornel::cli {

namespace {

namespace fs = std::filesystem;

// The first of <exe dir>/<built> and <exe dir>/<installed dir>/<built> that
// exists; the first when none does.
std::string Find(const std::string& executableDirectory, const char* installedDirectory,
                 const char* relative) {
  const fs::path built = fs::path(executableDirectory) / relative;
  const fs::path installed = fs::path(executableDirectory) / installedDirectory / relative;
  std::error_code ec;
  if (!fs::exists(built, ec) && fs::exists(installed, ec)) return installed.lexically_normal().string();
  return built.string();
}

}  // namespace

std::string DefaultPluginPath(const std::string& executableDirectory) {
  return Find(executableDirectory, QUORNEL_MODULE_DIR_FROM_BIN, "Quornel.so");
}

std::string DefaultSamplePath(const std::string& executableDirectory) {
  return Find(executableDirectory, QUORNEL_DATA_DIR_FROM_BIN, "samples/sample.txt");
}

}  // namespace quornel::cli
