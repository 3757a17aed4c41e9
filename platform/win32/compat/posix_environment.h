// setenv for the mingw-w64 build, whose C library has none: the engine sets
// its few variables through it. A value may come as a path's wide string
// (std::filesystem::path::c_str() on Windows). Taken in before every source
// of the engine (-include), as no header of the C library declares it.
#pragma once

#include <cstdlib>

// Sets `name` to `value`; an existing value is kept unless `overwrite`.
inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return ::_putenv_s(name, value) == 0 ? 0 : -1;
}

inline int setenv(const char* name, const wchar_t* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  wchar_t wide[256];
  std::size_t length = 0;
  for (; name[length] != '\0' && length + 1 < sizeof wide / sizeof wide[0]; ++length) wide[length] = static_cast<unsigned char>(name[length]);
  wide[length] = L'\0';
  return ::_wputenv_s(wide, value) == 0 ? 0 : -1;
}
