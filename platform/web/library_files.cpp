// Modules from files: a page loads no library at run time, so LoadLibraryW
// finds the built-in modules only. A program that needs the plug-in links
// it in (engine/filters/linked_plugin.h).
#include <cstdint>
#include <string>

#include "platform/module_loading.h"
#include "platform/posix/builtin_modules.h"

namespace quornel::platform {

std::string LastModuleLoadError() { return "the web build loads no library from a file"; }

namespace posix {

void* OpenLibraryFile(const std::string&) { return nullptr; }

FARPROC LibrarySymbol(void*, const char*) { return nullptr; }

void CloseLibrary(void*) {}

// emscripten places static data from address 1024 on (GLOBAL_BASE) and the
// stack and heap after it.
bool IsOrdinal(LPCSTR procName) { return reinterpret_cast<std::uintptr_t>(procName) < 1024; }

}  // namespace posix
}  // namespace quornel::platform
