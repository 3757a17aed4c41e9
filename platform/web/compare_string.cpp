// Linguistic comparison from the browser's collator (Intl.Collator, which
// browsers and node build on ICU as the POSIX backend does), for Japanese:
// NORM_IGNORECASE compares base letters and accents only, as ICU's
// secondary strength does; otherwise case counts too.
#include <emscripten.h>

#include <optional>

#include "platform/posix/source_checks.h"
#include "platform/winapi.h"

// -1, 0 or 1; the strings are UTF-16 in the module's memory. The body
// reaches JavaScript through this emscripten's JSON metadata, which takes no
// backslash: none is written.
EM_JS(int, quornel_collate, (const char16_t* a, int aLength, const char16_t* b, int bLength, int ignoreCase), {
  const key = ignoreCase ? "quornelCollatorAccent" : "quornelCollatorVariant";
  if (!Module[key]) {
    Module[key] = new Intl.Collator("ja", { sensitivity: ignoreCase ? "accent" : "variant" });
  }
  const read = (p, n) => {
    let s = "";
    for (let i = 0; i < n; ++i) s += String.fromCharCode(HEAPU16[(p >> 1) + i]);
    return s;
  };
  return Math.sign(Module[key].compare(read(a, aLength), read(b, bLength)));
});

namespace quornel::platform {

int CompareStringW(LCID, DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength) {
  if (const std::optional<int> refused = posix::StartCompareString(flags, a, aLength, b, bLength)) {
    return *refused;
  }
  auto length = [](LPCWSTR s, int n) {
    if (n >= 0) return n;
    int k = 0;
    while (s[k] != 0) ++k;
    return k;
  };
  const int order = quornel_collate(a, length(a, aLength), b, length(b, bLength), (flags & NORM_IGNORECASE) != 0);
  SetLastError(ERROR_SUCCESS);
  return order < 0 ? CSTR_LESS_THAN : order == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

}  // namespace quornel::platform
