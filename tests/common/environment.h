// Setting and removing a variable of the process's environment, which POSIX
// and the Windows C runtime spell differently.
#pragma once

#include <cstdlib>

namespace quornel::testing {

inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");  // an empty value removes the variable
#else
  ::unsetenv(name);
#endif
}

}  // namespace quornel::testing
