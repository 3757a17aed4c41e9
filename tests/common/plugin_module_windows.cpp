/*
 * Loads the module with LoadLibraryA and finds symbols with GetProcAddress, passing HMODULE
 * handles around as void*.
 */
#include <windows.h>

#include "common/plugin_module.h"

namespace quornel::testing {

void* OpenModule(const char* path, std::string& error) {
  const ::HMODULE module = ::LoadLibraryA(path);
  // The error carries only GetLastError's numeric code.
  if (module == nullptr) error = "LoadLibrary failed with Windows error " + std::to_string(::GetLastError());
  return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<::HMODULE>(module), name));
}

}  // namespace quornel::testing
