// The registry calls, read only, by advapi32. Our HKEY_CLASSES_ROOT is the
// 32-bit number the system's is made of, so it is mapped to the system's
// handle here; any other key is a handle the system gave out.
#include "platform/win32/windows_api.h"

namespace quornel::platform {

namespace {

::HKEY SystemKey(HKEY key) {
  return key == HKEY_CLASSES_ROOT ? win32::SystemClassesRoot() : reinterpret_cast<::HKEY>(key);
}

::LPDWORD SystemCount(DWORD* count) { return reinterpret_cast<::LPDWORD>(count); }

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result) {
  // The callers only read, and a key opened for writing is refused, as on the
  // other backends. The system wants no leading backslash; ours allows one.
  // The view flags of a 32-bit process on 64-bit Windows are no write access.
  constexpr REGSAM kReadOnly = KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY;
  if ((access & ~kReadOnly) != 0) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  if (subKey != nullptr && subKey[0] == u'\\') ++subKey;
  ::HKEY opened = nullptr;
  const LONG status = ::RegOpenKeyExW(SystemKey(key), win32::SystemText(subKey), options, access,
                                      &opened);
  if (result != nullptr) *result = status == ERROR_SUCCESS ? reinterpret_cast<HKEY>(opened) : nullptr;
  return status;
}

LONG RegCloseKey(HKEY key) { return ::RegCloseKey(SystemKey(key)); }

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved,
                   LPWSTR className, DWORD* classLength, void* lastWriteTime) {
  return ::RegEnumKeyExW(SystemKey(key), index, win32::SystemText(name), SystemCount(nameLength),
                         SystemCount(reserved), win32::SystemText(className),
                         SystemCount(classLength), static_cast<::FILETIME*>(lastWriteTime));
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR className, DWORD* classLength, DWORD* reserved,
                      DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength,
                      DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                      DWORD* securityDescriptor, void* lastWriteTime) {
  return ::RegQueryInfoKeyW(SystemKey(key), win32::SystemText(className), SystemCount(classLength),
                            SystemCount(reserved), SystemCount(subKeys),
                            SystemCount(maxSubKeyLength), SystemCount(maxClassLength),
                            SystemCount(values), SystemCount(maxValueNameLength),
                            SystemCount(maxValueLength), SystemCount(securityDescriptor),
                            static_cast<::FILETIME*>(lastWriteTime));
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  return ::RegQueryValueExW(SystemKey(key), win32::SystemText(valueName), SystemCount(reserved),
                            SystemCount(type), data, SystemCount(dataSize));
}

}  // namespace quornel::platform
