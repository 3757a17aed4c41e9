// Modules loaded from a file, for LoadLibraryW on a path: the dynamic loader,
// with every symbol bound at load time and none shared with what loads next.
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "platform/module_loading.h"
#include "platform/posix/builtin_modules.h"

namespace quornel::platform {
namespace {
thread_local std::string lastError;
}

std::string LastModuleLoadError() { return lastError; }

namespace posix {

void* OpenLibraryFile(const std::string& path) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* reason = library == nullptr ? ::dlerror() : nullptr;
  lastError = reason != nullptr ? reason : "";
  return library;
}

FARPROC LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<FARPROC>(::dlsym(library, name));
}

void CloseLibrary(void* library) { ::dlclose(library); }

bool IsOrdinal(LPCSTR procName) { return reinterpret_cast<std::uintptr_t>(procName) < 0x10000; }

}  // namespace posix
}  // namespace quornel::platform
