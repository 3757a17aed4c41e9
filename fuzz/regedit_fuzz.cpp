// The REGEDIT4 reader on arbitrary bytes: it either accepts them or reports
// a fault, never crashes, and what it accepts is a tree whose every key is
// reachable from the root by the names it lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/regedit_file.h"

namespace posix = quornel::platform::posix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  posix::RegistryData registry;
  std::string error;
  const bool parsed =
      posix::ParseRegedit4(std::string_view(reinterpret_cast<const char*>(data), size), registry, error);
  if (!parsed && error.empty()) std::abort();  // a refusal always says why
  if (parsed) {
    for (std::size_t key = 0; key < registry.keys.size(); ++key) {
      for (const std::size_t child : registry.keys[key].children) {
        if (registry.FindChild(key, registry.keys[child].name) != child) std::abort();
      }
      for (const auto& value : registry.keys[key].values) {
        if (registry.FindValue(key, value.name) != &value) std::abort();
      }
    }
  }
  return 0;
}
