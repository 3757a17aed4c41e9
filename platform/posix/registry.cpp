// The registry calls over the MIME database file. The file is read at the
// first call of a process; a file that cannot be read or parsed leaves an
// empty database and one message on standard error, so the charset lookups
// find nothing rather than take the process down.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/files.h"
#include "platform/posix/regedit_file.h"
#include "platform/testing.h"
#include "platform/winapi.h"

namespace quornel::platform {

// A key handle pins the database it was opened in, so a reload (a test seam)
// never pulls a tree from under an open key.
struct RegistryKey {
  std::shared_ptr<const posix::RegistryData> data;
  std::size_t index;
};

namespace {

constexpr const char* kDatabaseFile = "mime_database.reg";

std::mutex mutex;
std::shared_ptr<const posix::RegistryData> database;  // null until the first call
std::unordered_set<const RegistryKey*> openKeys;

// Beside the module that holds this code: Quornel.so for a host, the
// program itself when the library is linked in statically.
std::string DefaultDatabasePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&RegOpenKeyExW), &info) == 0 ||
      info.dli_fname == nullptr) {
    return kDatabaseFile;
  }
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? kDatabaseFile
                                    : path.substr(0, slash + 1) + kDatabaseFile;
}

std::shared_ptr<const posix::RegistryData> Load() {
  const char* named = std::getenv("QUORNEL_MIME_DATABASE");
  const std::string path = named != nullptr && named[0] != 0 ? named : DefaultDatabasePath();
  auto data = std::make_shared<posix::RegistryData>();
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) {
    std::fprintf(stderr, "quornel: no MIME database, charset names are unknown: %s\n",
                 error.c_str());
    return data;
  }
  if (!posix::ParseRegedit4(bytes, *data, error)) {
    std::fprintf(stderr, "quornel: MIME database %s ignored, charset names are unknown: %s\n",
                 path.c_str(), error.c_str());
    return std::make_shared<posix::RegistryData>();
  }
  return data;
}

// Resolves a handle to its database and key, under the lock; false for a
// handle that is not open.
bool Resolve(HKEY key, std::shared_ptr<const posix::RegistryData>& data, std::size_t& index) {
  if (key == HKEY_CLASSES_ROOT) {
    if (database == nullptr) database = Load();
    data = database;
    index = 0;
    return true;
  }
  if (key == nullptr || openKeys.count(key) == 0) return false;
  data = key->data;
  index = key->index;
  return true;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if ((access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0) return ERROR_ACCESS_DENIED;
  std::lock_guard lock(mutex);
  std::shared_ptr<const posix::RegistryData> data;
  std::size_t index = 0;
  if (!Resolve(key, data, index)) return ERROR_INVALID_HANDLE;
  std::u16string_view path = subKey == nullptr ? std::u16string_view() : subKey;
  if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty()) {
    const std::size_t end = path.find(u'\\');
    const std::u16string_view name = path.substr(0, end);
    // An empty name between two separators names no key; one trailing
    // separator is allowed, as the registry allows it.
    if (name.empty()) return ERROR_FILE_NOT_FOUND;
    index = data->FindChild(index, name);
    if (index == posix::RegistryData::npos) return ERROR_FILE_NOT_FOUND;
    path.remove_prefix(end == std::u16string_view::npos ? path.size() : end + 1);
  }
  auto* opened = new RegistryKey{std::move(data), index};
  openKeys.insert(opened);
  *result = opened;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;  // predefined keys stay open
  std::lock_guard lock(mutex);
  if (key == nullptr || openKeys.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* /*reserved*/,
                   LPWSTR className, DWORD* classLength, void* /*lastWriteTime*/) {
  if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<const posix::RegistryData> data;
  std::size_t at = 0;
  {
    std::lock_guard lock(mutex);
    if (!Resolve(key, data, at)) return ERROR_INVALID_HANDLE;
  }
  const auto& children = data->keys[at].children;
  if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
  const std::u16string& child = data->keys[children[index]].name;
  if (*nameLength <= child.size()) return ERROR_MORE_DATA;
  child.copy(name, child.size());
  name[child.size()] = u'\0';
  *nameLength = static_cast<DWORD>(child.size());
  if (classLength != nullptr) {  // keys here have no class
    if (className != nullptr && *classLength > 0) className[0] = u'\0';
    *classLength = 0;
  }
  return ERROR_SUCCESS;
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR className, DWORD* classLength, DWORD* /*reserved*/,
                      DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength,
                      DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                      DWORD* securityDescriptor, void* /*lastWriteTime*/) {
  std::shared_ptr<const posix::RegistryData> data;
  std::size_t at = 0;
  {
    std::lock_guard lock(mutex);
    if (!Resolve(key, data, at)) return ERROR_INVALID_HANDLE;
  }
  const posix::RegistryData::Key& node = data->keys[at];
  DWORD longestKey = 0;
  for (const std::size_t child : node.children) {
    longestKey = std::max(longestKey, static_cast<DWORD>(data->keys[child].name.size()));
  }
  DWORD longestName = 0;
  DWORD longestData = 0;
  for (const auto& value : node.values) {
    longestName = std::max(longestName, static_cast<DWORD>(value.name.size()));
    const DWORD size = value.type == REG_SZ ? static_cast<DWORD>(2 * (value.text.size() + 1))
                                            : static_cast<DWORD>(sizeof(DWORD));
    longestData = std::max(longestData, size);
  }
  if (classLength != nullptr) {
    if (className != nullptr && *classLength > 0) className[0] = u'\0';
    *classLength = 0;
  }
  if (subKeys != nullptr) *subKeys = static_cast<DWORD>(node.children.size());
  if (maxSubKeyLength != nullptr) *maxSubKeyLength = longestKey;
  if (maxClassLength != nullptr) *maxClassLength = 0;
  if (values != nullptr) *values = static_cast<DWORD>(node.values.size());
  if (maxValueNameLength != nullptr) *maxValueNameLength = longestName;
  if (maxValueLength != nullptr) *maxValueLength = longestData;
  if (securityDescriptor != nullptr) *securityDescriptor = 0;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<const posix::RegistryData> database;
  std::size_t at = 0;
  {
    std::lock_guard lock(mutex);
    if (!Resolve(key, database, at)) return ERROR_INVALID_HANDLE;
  }
  const auto* value = database->FindValue(at, valueName == nullptr ? u"" : valueName);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  std::u16string text;
  if (value->type == REG_SZ) text = value->text + u'\0';
  const DWORD size = value->type == REG_SZ ? static_cast<DWORD>(2 * text.size())
                                           : static_cast<DWORD>(sizeof(DWORD));
  if (dataSize == nullptr) return ERROR_SUCCESS;
  if (data == nullptr) {
    *dataSize = size;
    return ERROR_SUCCESS;
  }
  if (*dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (value->type == REG_SZ) {
    for (std::size_t i = 0; i < text.size(); ++i) {  // little-endian, as on Windows
      data[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
      data[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
  } else {
    for (std::size_t i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(value->number >> (8 * i));
  }
  *dataSize = size;
  return ERROR_SUCCESS;
}

namespace testing {

void ReloadRegistry() {
  auto fresh = Load();
  std::lock_guard lock(mutex);
  database = std::move(fresh);
}

long OpenRegistryKeyCount() {
  std::lock_guard lock(mutex);
  return static_cast<long>(openKeys.size());
}

}  // namespace testing
}  // namespace quornel::platform
