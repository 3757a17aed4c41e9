// fnmatch for the mingw-w64 build, whose C library has none: the shell's
// patterns of one name as POSIX sets them (flags 0): `*` any run of
// characters, `?` one character, `[...]` one of a set (`!` or `^` first for
// its complement, `a-z` a range), and `\` taking the character after it as
// itself. Text is UTF-8: `?` and a set take a whole character, as the C
// library's fnmatch does in a UTF-8 locale. Only flags 0 is supported.
#pragma once

#include <cstddef>

#define FNM_NOMATCH 1

namespace quornel_fnmatch {

// The code point at `s` (advancing it); a byte that begins no character is
// itself.
inline unsigned Next(const char*& s) {
  const auto b = static_cast<unsigned char>(*s++);
  const int more = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  unsigned c = more == 0 ? b : b & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    const auto t = static_cast<unsigned char>(*s);
    if ((t & 0xC0) != 0x80) return b;  // not UTF-8: the byte alone
    c = c << 6 | (t & 0x3F);
    ++s;
  }
  return c;
}

// Whether `c` is in the set at `p` (just after its `[`); `p` is left after
// the closing `]`. False with `p` unchanged and `malformed` set when the set
// never closes (the `[` then stands for itself).
inline bool InSet(const char*& p, unsigned c, bool& malformed) {
  const char* s = p;
  const bool negated = *s == '!' || *s == '^';
  if (negated) ++s;
  bool found = false;
  bool first = true;
  while (*s != '\0' && (*s != ']' || first)) {
    first = false;
    if (*s == '\\' && s[1] != '\0') ++s;
    const unsigned low = Next(s);
    unsigned high = low;
    if (*s == '-' && s[1] != ']' && s[1] != '\0') {
      ++s;
      if (*s == '\\' && s[1] != '\0') ++s;
      high = Next(s);
    }
    if (low <= c && c <= high) found = true;
  }
  if (*s != ']') {
    malformed = true;
    return false;
  }
  p = s + 1;
  return found != negated;
}

inline bool Match(const char* p, const char* s) {
  while (*p != '\0') {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == '\0') return true;
      for (const char* t = s;; Next(t)) {
        if (Match(p, t)) return true;
        if (*t == '\0') return false;
      }
    }
    if (*s == '\0') return false;
    if (*p == '?') {
      ++p;
      Next(s);
      continue;
    }
    if (*p == '[') {
      const char* q = p + 1;
      const char* t = s;
      bool malformed = false;
      const bool in = InSet(q, Next(t), malformed);
      if (!malformed) {
        if (!in) return false;
        p = q;
        s = t;
        continue;
      }
    }
    if (*p == '\\' && p[1] != '\0') ++p;
    if (Next(p) != Next(s)) return false;
  }
  return *s == '\0';
}

}  // namespace quornel_fnmatch

inline int fnmatch(const char* pattern, const char* name, int flags) {
  return flags == 0 && quornel_fnmatch::Match(pattern, name) ? 0 : FNM_NOMATCH;
}
