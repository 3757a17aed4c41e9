#include "cli/install_layout.h"

#include <filesystem>
#include <system_error>

#include "cli/system.h"

namespace quornel::cli {

namespace {

namespace fs = std::filesystem;

// The first of <exe dir>/<built> and <exe dir>/<installed dir>/<built> that
// exists; the first when none does.
std::string Find(const std::string& executableDirectory, const char* installedDirectory,
                 const char* relative) {
  const fs::path built = PathOf(executableDirectory) / relative;
  const fs::path installed = PathOf(executableDirectory) / installedDirectory / relative;
  std::error_code ec;
  if (!fs::exists(built, ec) && fs::exists(installed, ec)) return Utf8Name(installed.lexically_normal());
  return Utf8Name(built);
}

}  // namespace

std::string ProgramDirectory() {
  const std::string exe = ExecutablePath();
  return exe.empty() ? std::string(".") : Utf8Name(PathOf(exe).parent_path());
}

std::string DefaultPluginPath(const std::string& executableDirectory) {
#ifdef _WIN32
  return Find(executableDirectory, QUORNEL_MODULE_DIR_FROM_BIN, "Quornel.dll");
#else
  return Find(executableDirectory, QUORNEL_MODULE_DIR_FROM_BIN, "Quornel.so");
#endif
}

std::string DefaultSamplePath(const std::string& executableDirectory) {
  return Find(executableDirectory, QUORNEL_DATA_DIR_FROM_BIN, "samples/sample.txt");
}

std::string DefaultLocaleDirectory(const std::string& executableDirectory) {
  const fs::path built = PathOf(executableDirectory) / QUORNEL_BUILT_LOCALE_DIR_FROM_BIN;
  const fs::path installed = PathOf(executableDirectory) / QUORNEL_LOCALE_DIR_FROM_BIN;
  std::error_code ec;
  if (!fs::is_directory(built, ec) && fs::is_directory(installed, ec)) return Utf8Name(installed.lexically_normal());
  return Utf8Name(built.lexically_normal());
}

}  // namespace quornel::cli
