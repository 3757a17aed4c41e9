// The plug-in module loaded as a host loads it: dlopen on Linux
// (plugin_module_posix.cpp), LoadLibraryW on Windows (plugin_module_windows.cpp).
#pragma once

#include <string>

namespace quornel::testing {

// The module at `path`, or null with the system's reason in `error`.
void* OpenModule(const char* path, std::string& error);

// An exported symbol of the module, or null.
void* ModuleSymbol(void* module, const char* name);

}  // namespace quornel::testing
