// The error the registry layer raises when a value is not of the type its
// reader asked for. Callers of the library catch it by type, so its type
// information is exported from the plug-in module.
#pragma once

#include <stdexcept>
#include <string>

namespace quornel::platform {

class __attribute__((visibility("default"))) RegistryError : public std::runtime_error {
 public:
  explicit RegistryError(const std::string& what) : std::runtime_error(what) {}
  ~RegistryError() override;  // defined once, so the type information is too
};

}  // namespace quornel::platform
