#include "bench/bench_plugin.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace quornel::bench {
namespace {

std::string PluginPath() {
  if (const char* path = std::getenv("QUORNEL_PLUGIN"); path != nullptr && *path != '\0') return path;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path() / "host" / "Quornel.so").string();
}

}  // namespace

engine::PluginHost* Plugin(benchmark::State& state) {
  static std::unique_ptr<engine::PluginHost> plugin;
  static std::string error;
  if (!plugin && error.empty()) {
    setenv("QUORNEL_ACP", "932", 1);
    plugin = std::make_unique<engine::PluginHost>();
    if (!plugin->Load(PluginPath(), error)) plugin.reset();
  }
  if (!plugin) state.SkipWithError(("the plug-in did not load (set QUORNEL_PLUGIN): " + error).c_str());
  return plugin.get();
}

}  // namespace quornel::bench
