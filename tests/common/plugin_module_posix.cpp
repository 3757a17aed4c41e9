/*
 * Loads the module with dlopen and finds symbols with dlsym; a failure's error is dlerror's text.
 */
#include <dlfcn.h>

#include "common/plugin_module.h"

namespace quornel::testing {

void* OpenModule(const char* path, std::string& error) {
  void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) error = ::dlerror();
  return module;
}

void* ModuleSymbol(void* module, const char* name) { return ::dlsym(module, name); }

}  // namespace quornel::testing
