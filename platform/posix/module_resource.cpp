// The module's resources, compiled in by the build (resources/embed.cmake
// turns each into a string).
#include "platform/module_resource.h"

namespace quornel::resources {
extern const char kTFormUSJ[];  // resources/TFORMUSJ.dfm
}  // namespace quornel::resources

namespace quornel::platform {

std::string_view ModuleResource(std::u16string_view name) {
  if (name == u"TFORMUSJ") return resources::kTFormUSJ;
  return {};
}

}  // namespace quornel::platform
