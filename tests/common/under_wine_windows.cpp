// Wine's ntdll exports wine_get_version; Windows' does not.
#include <windows.h>

#include "common/under_wine.h"

namespace quornel::testing {

bool UnderWine() {
  static const bool wine = [] {
    const ::HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

}  // namespace quornel::testing
