// Written on the Reg* calls alone, so it serves any backend that has them.
#include <string>

#include "platform/registry.h"
#include "platform/unicode_text.h"

namespace quornel::platform {
namespace {

std::u16string Terminated(std::u16string_view text) { return std::u16string(text); }

[[noreturn]] void WrongType(std::u16string_view name) {
  throw RegistryError("Invalid data type for '" + Utf8Lenient(name) + "'");
}

// The value's type, or REG_NONE when it is not there.
DWORD TypeOf(HKEY key, std::u16string_view name, DWORD& size) {
  DWORD type = REG_NONE;
  size = 0;
  if (key == nullptr ||
      RegQueryValueExW(key, Terminated(name).c_str(), nullptr, &type, nullptr, &size) !=
          static_cast<LONG>(ERROR_SUCCESS)) {
    return REG_NONE;
  }
  return type;
}

}  // namespace

LONG RegistryReader::Open(std::u16string_view path, HKEY& key) const {
  const bool absolute = !path.empty() && path.front() == u'\\';
  const HKEY base = absolute || key_ == nullptr ? root_ : key_;
  return RegOpenKeyExW(base, Terminated(path).c_str(), 0, KEY_READ, &key);
}

bool RegistryReader::KeyExists(std::u16string_view path) const {
  HKEY key = nullptr;
  if (Open(path, key) != static_cast<LONG>(ERROR_SUCCESS)) return false;
  RegCloseKey(key);
  return true;
}

bool RegistryReader::OpenKeyReadOnly(std::u16string_view path) {
  HKEY key = nullptr;
  const LONG result = Open(path, key);
  CloseKey();
  if (result != static_cast<LONG>(ERROR_SUCCESS)) return false;
  key_ = key;
  return true;
}

void RegistryReader::CloseKey() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
}

std::vector<std::u16string> RegistryReader::GetKeyNames() const {
  std::vector<std::u16string> names;
  DWORD count = 0;
  DWORD longest = 0;
  if (key_ == nullptr ||
      RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr) != static_cast<LONG>(ERROR_SUCCESS)) {
    return names;
  }
  names.reserve(count);
  std::u16string buffer(static_cast<std::size_t>(longest) + 1, u'\0');
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG result =
        RegEnumKeyExW(key_, i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result != static_cast<LONG>(ERROR_SUCCESS)) break;
    names.emplace_back(buffer.data(), length);
  }
  return names;
}

bool RegistryReader::ValueExists(std::u16string_view name) const {
  DWORD size = 0;
  if (key_ == nullptr) return false;
  DWORD type = REG_NONE;
  return RegQueryValueExW(key_, Terminated(name).c_str(), nullptr, &type, nullptr, &size) ==
         static_cast<LONG>(ERROR_SUCCESS);
}

std::u16string RegistryReader::ReadString(std::u16string_view name) const {
  DWORD size = 0;
  if (!ValueExists(name)) return {};
  if (TypeOf(key_, name, size) != REG_SZ) WrongType(name);
  std::u16string bytes(size / 2 + 1, u'\0');
  DWORD type = REG_NONE;
  DWORD room = static_cast<DWORD>(2 * bytes.size());
  if (RegQueryValueExW(key_, Terminated(name).c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(bytes.data()), &room) !=
      static_cast<LONG>(ERROR_SUCCESS)) {
    return {};
  }
  // The data is UTF-16 little-endian; this system's char16_t is too.
  std::u16string text(bytes.data(), room / 2);
  return text.substr(0, text.find(u'\0'));
}

std::uint32_t RegistryReader::ReadInteger(std::u16string_view name) const {
  if (!ValueExists(name)) throw RegistryError("Failed to get data for '" + Utf8Lenient(name) + "'");
  DWORD size = 0;
  if (TypeOf(key_, name, size) != REG_DWORD) WrongType(name);
  BYTE data[4] = {};
  DWORD type = REG_NONE;
  DWORD room = sizeof data;
  if (RegQueryValueExW(key_, Terminated(name).c_str(), nullptr, &type, data, &room) !=
      static_cast<LONG>(ERROR_SUCCESS)) {
    WrongType(name);
  }
  return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
         (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

}  // namespace quornel::platform
