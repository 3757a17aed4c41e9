// A read-only view of the registry in the manner of the UI framework's
// registry class, over the Reg* calls: open a key by path, list its
// subkeys, read typed values. A value of another type than the reader asks
// for raises RegistryError, as the framework's class does; the open key is
// closed by the destructor, so it is released also when that error passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_error.h"
#include "platform/winapi.h"

namespace quornel::platform {

class RegistryReader {
 public:
  explicit RegistryReader(HKEY root = HKEY_CLASSES_ROOT) : root_(root) {}
  ~RegistryReader() { CloseKey(); }
  RegistryReader(const RegistryReader&) = delete;
  RegistryReader& operator=(const RegistryReader&) = delete;

  // A path with a leading backslash starts at the root; one without starts
  // at the open key (or the root when none is open).
  [[nodiscard]] bool KeyExists(std::u16string_view path) const;
  // Closes the open key first; false (and no key open) when there is none.
  [[nodiscard]] bool OpenKeyReadOnly(std::u16string_view path);
  void CloseKey();

  // The open key's subkey names as stored; empty when no key is open.
  [[nodiscard]] std::vector<std::u16string> GetKeyNames() const;
  [[nodiscard]] bool ValueExists(std::u16string_view name) const;
  // The string up to its first zero unit; empty when there is no such value.
  // RegistryError when the value is not a string.
  [[nodiscard]] std::u16string ReadString(std::u16string_view name) const;
  // RegistryError when there is no such value or it is not a 32-bit integer.
  [[nodiscard]] std::uint32_t ReadInteger(std::u16string_view name) const;

 private:
  LONG Open(std::u16string_view path, HKEY& key) const;

  HKEY root_;
  HKEY key_ = nullptr;
};

}  // namespace quornel::platform
