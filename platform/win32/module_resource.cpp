// The module's RCDATA resources, by kernel32: the resource section of the
// module this code lies in (the plug-in DLL, not the host's executable).
#include "platform/win32/windows_api.h"

#include <string>

#include "platform/module_resource.h"

namespace quornel::platform {
namespace {

// RT_RCDATA, spelled out: the macro's cast would name our own LPWSTR here.
const ::LPCWSTR kRawData = reinterpret_cast<::LPCWSTR>(static_cast<::ULONG_PTR>(10));

::HMODULE ThisModule() {
  ::HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<::LPCWSTR>(&ThisModule), &module);
  return module;
}

}  // namespace

std::string_view ModuleResource(std::u16string_view name) {
  const ::HMODULE module = ThisModule();
  const std::u16string key(name);
  const ::HRSRC found = ::FindResourceW(module, reinterpret_cast<::LPCWSTR>(key.c_str()),
                                        kRawData);
  if (found == nullptr) return {};
  const ::HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  return {static_cast<const char*>(data), ::SizeofResource(module, found)};
}

}  // namespace quornel::platform
