// The one part of the program that differs by system: dlopen and dlsym on
// Linux, LoadLibraryW and GetProcAddress on Windows.
#include "tools/differential/plugin_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace differential {

#if defined(_WIN32)

LoadedPlugin LoadPlugin(std::string& error) {
  LoadedPlugin plugin;
  HMODULE module = ::LoadLibraryW(L"Quornel.dll");
  if (module == nullptr) {
    error = "cannot load Quornel.dll: error " + std::to_string(::GetLastError());
    return plugin;
  }
  // GetProcAddress hands out every entry as a FARPROC; the types are the
  // host protocol's (filPlugin stdcall on 32-bit Windows).
  plugin.entry = reinterpret_cast<TPluginEntryProc>(
      reinterpret_cast<void*>(::GetProcAddress(module, "filPlugin")));
  plugin.takeMessages = reinterpret_cast<const char* (*)()>(
      reinterpret_cast<void*>(::GetProcAddress(module, "QuornelTakeMessages")));
  if (plugin.entry == nullptr) error = "Quornel.dll has no entry filPlugin";
  return plugin;
}

#else

LoadedPlugin LoadPlugin(std::string& error) {
  LoadedPlugin plugin;
  // A bare name, found through this program's run path as a host finds it
  // through its own search path; the module this program is linked to is
  // the same file, so the loader hands back the instance already loaded.
  void* module = dlopen("Quornel.so", RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    error = std::string("cannot load Quornel.so: ") + (reason != nullptr ? reason : "unknown error");
    return plugin;
  }
  plugin.entry = reinterpret_cast<TPluginEntryProc>(dlsym(module, "filPlugin"));
  plugin.takeMessages = reinterpret_cast<const char* (*)()>(dlsym(module, "QuornelTakeMessages"));
  if (plugin.entry == nullptr) error = "Quornel.so has no entry filPlugin";
  return plugin;
}

#endif

}  // namespace differential
