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

std::string ProgramDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string DefaultPluginPath(const std::string& executableDirectory) {
  return Find(executableDirectory, QUORNEL_MODULE_DIR_FROM_BIN, "Quornel.so");
}

std::string DefaultSamplePath(const std::string& executableDirectory) {
  return Find(executableDirectory, QUORNEL_DATA_DIR_FROM_BIN, "samples/sample.txt");
}

std::string DefaultLocaleDirectory(const std::string& executableDirectory) {
  const fs::path built = fs::path(executableDirectory) / QUORNEL_BUILT_LOCALE_DIR_FROM_BIN;
  const fs::path installed = fs::path(executableDirectory) / QUORNEL_LOCALE_DIR_FROM_BIN;
  std::error_code ec;
  if (!fs::is_directory(built, ec) && fs::is_directory(installed, ec)) return installed.lexically_normal().string();
  return built.lexically_normal().string();
}

}  // namespace quornel::cli
