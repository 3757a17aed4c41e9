// The error the registry layer raises when a value is not of the type its
// reader asked for. Callers of the library catch it by type, so its type
// information is exported from the plug-in module.
#pragma once

#include <stdexcept>
#include <string>

#if defined(_WIN32) && defined(TEXTUNITS_DLL_IMPORT)
#define QUORNEL_REGISTRY_ERROR_API __declspec(dllimport)
#elif defined(_WIN32)
#define QUORNEL_REGISTRY_ERROR_API __declspec(dllexport)
#else
#define QUORNEL_REGISTRY_ERROR_API __attribute__((visibility("default")))
#endif

namespace quornel::platform {

class QUORNEL_REGISTRY_ERROR_API RegistryError : public std::runtime_error {
 public:
  explicit RegistryError(const std::string& what) : std::runtime_error(what) {}
  ~RegistryError() override;  // defined once, so the type information is too
};

}  // namespace quornel::platform
