// Resources the module carries: data compiled into the plug-in under a name,
// as a Windows module holds its RCDATA resources.
#pragma once

#include <string_view>

namespace quornel::platform {

// The bytes of the module's raw-data resource `name` ("TFORMUSJ"), valid for
// as long as the module is loaded; empty when the module has no such resource.
[[nodiscard]] std::string_view ModuleResource(std::u16string_view name);

}  // namespace quornel::platform
