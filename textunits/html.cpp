// HTML escaping and its undoing, walked directly over the UTF-16 units: code
// points are decoded on the fly (pairs joined, lone surrogates dropped), so no
// code point array is built. Most text holds none of the few units either
// direction acts on, so both walks test blocks of units at a time and copy
// whole runs.
//
// The decoder stays linear on any input. A numeric reference runs to the
// next ";" or U+0000 however far that is; the position found is remembered,
// and since the walk only moves forward it stays the answer for every later
// "&#" before it. The number text is read one code point at a time and the
// read stops at the first code point that rules the reference out; any "&"
// does, so the reads of two references never overlap.
#include "textunits/html.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/simd_level.h"
#include "textunits/surrogates.h"
#include "textunits/unit_screen.h"

using namespace textunits::detail;

namespace {

// The units each walk stops at; every other unit is copied in runs.
constexpr auto kEncodeStops = MakeUnitSet({u'"', u'&', u'<', u'>', 0}, std::array{kSurrogateRange});
constexpr auto kDecodeStops = MakeUnitSet({u'&', 0}, std::array{kSurrogateRange});
constexpr auto kTerminators = MakeUnitSet({u';', 0});

// Returned by a stop's handler to end the walk there.
constexpr std::size_t kEndWalk = SIZE_MAX;

// Calls `handle(i)` for the units of `Set` in p[0..n), in order; each call
// returns the index the walk resumes at (beyond i), or kEndWalk. A block is
// screened once and all its stops taken from its mask, so dense markup costs
// a few bit operations per stop, not a screen each; a handler that jumps
// past the block restarts the screen there. Returns where the walk ended:
// n, or kEndWalk.
template <class Screener, const auto& Set, class Handle>
[[nodiscard]] __attribute__((always_inline)) inline std::size_t ForEachStop(const char16_t* p,
                                                                            std::size_t n,
                                                                            Handle handle) {
  std::size_t i = 0;
  while (i + kScreenBlock <= n) {
    std::uint64_t mask = Screener::Block(p + i);
    std::size_t next = i + kScreenBlock;
    while (mask != 0) {
      next = handle(i + FirstScreened(mask));
      if (next == kEndWalk) return kEndWalk;
      if (next >= i + kScreenBlock) break;
      mask &= ~std::uint64_t{0} << (2 * (next - i));  // the stops before `next` are done
      next = i + kScreenBlock;
    }
    i = next;
  }
  while (i < n) {
    if (!Set.Contains(p[i])) {
      ++i;
      continue;
    }
    i = handle(i);
    if (i == kEndWalk) return kEndWalk;
  }
  return n;
}

// Index of the first unit at or after `i` that is in `Set`, or `n`.
template <class Screener, const auto& Set>
[[nodiscard]] std::size_t NextIn(const char16_t* p, std::size_t i, std::size_t n) {
  for (; i + kScreenBlock <= n; i += kScreenBlock)
    if (const std::uint64_t mask = Screener::Block(p + i); mask != 0)
      return i + FirstScreened(mask);
  for (; i < n; ++i)
    if (Set.Contains(p[i])) return i;
  return n;
}

// --- Encoding -----------------------------------------------------------------

constexpr char16_t kQuot[] = u"&quot;";
constexpr char16_t kAmp[] = u"&amp;";
constexpr char16_t kLt[] = u"&lt;";
constexpr char16_t kGt[] = u"&gt;";

// "&#x" + 5 or 6 upper-case hex digits + ";": code points from U+100000 on,
// whose lead is U+DBC0 or above, need the sixth digit.
[[nodiscard]] constexpr std::size_t PairReferenceUnits(char16_t lead) {
  return lead >= 0xDBC0 ? 10 : 9;
}

// Where the encoder resumes after the stop at p[i]: after a pair, or after
// the unit.
[[nodiscard]] constexpr std::size_t AfterStop(const char16_t* p, std::size_t i, std::size_t n) {
  return IsLeadSurrogate(p[i]) && i + 1 < n && IsTrailSurrogate(p[i + 1]) ? i + 2 : i + 1;
}

void AppendHexReference(UnicodeString& out, std::uint32_t codePoint) {
  char16_t text[12];
  std::size_t k = sizeof text / sizeof text[0];
  text[--k] = u';';
  do {
    text[--k] = u"0123456789ABCDEF"[codePoint & 0xF];
    codePoint >>= 4;
  } while (codePoint != 0);
  text[--k] = u'x';
  text[--k] = u'#';
  text[--k] = u'&';
  out.append(text + k, sizeof text / sizeof text[0] - k);
}

// --- Decoding -----------------------------------------------------------------

constexpr std::uint32_t kNoCodePoint = 0xFFFFFFFF;

// Code points of p[i..end), read one at a time from a code point boundary.
// `end` is either the text's end or a ";" or U+0000, so a lead just before it
// is lone in the whole text too.
struct CodePointReader {
  const char16_t* p;
  std::size_t end;
  std::size_t i;

  std::uint32_t Next() {
    while (i < end) {
      const char16_t u = p[i];
      if (!IsSurrogate(u)) {
        ++i;
        return u;
      }
      if (IsLeadSurrogate(u) && i + 1 < end && IsTrailSurrogate(p[i + 1])) {
        i += 2;
        return CombineSurrogates(u, p[i - 1]);
      }
      ++i;  // a lone surrogate is not there as far as the references go
    }
    return kNoCodePoint;
  }
};

[[nodiscard]] constexpr std::uint32_t AsciiLower(std::uint32_t c) {
  return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

// The character of the named entity whose name and ";" follow the "&", with
// `reader` left after the ";"; 0 when none of the four is there.
[[nodiscard]] char16_t MatchNamedEntity(CodePointReader& reader, std::uint32_t first) {
  const char* rest;
  char16_t character;
  switch (AsciiLower(first)) {
    case 'a': rest = "mp;", character = u'&'; break;
    case 'l': rest = "t;", character = u'<'; break;
    case 'g': rest = "t;", character = u'>'; break;
    case 'q': rest = "uot;", character = u'"'; break;
    default: return 0;
  }
  for (; *rest != 0; ++rest)
    if (AsciiLower(reader.Next()) != static_cast<std::uint32_t>(*rest)) return 0;
  return character;
}

[[nodiscard]] constexpr int HexDigit(std::uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// The number text p[from..to) read as a 32-bit integer: spaces, a sign, then
// "$", "x", "X", "0x" or "0X" and hex digits (leading zeros free, at most
// eight digits after them), or decimal digits in the signed 32-bit range.
// Gives up at the first code point that rules the text out, so a long text
// that fails early costs only what was read.
[[nodiscard]] bool ParseNumber(const char16_t* p, std::size_t from, std::size_t to,
                               std::uint32_t& value) {
  CodePointReader reader{p, to, from};
  std::uint32_t c = reader.Next();
  while (c == ' ') c = reader.Next();
  const bool negative = c == '-';
  if (c == '+' || c == '-') c = reader.Next();

  bool hex = c == '$' || c == 'x' || c == 'X';
  if (hex) {
    c = reader.Next();
  } else if (c == '0') {
    CodePointReader peek = reader;
    const std::uint32_t next = peek.Next();
    if (next == 'x' || next == 'X') {
      hex = true;
      reader = peek;
      c = reader.Next();
    }
  }
  if (c == kNoCodePoint) return false;  // no digits

  if (hex) {
    std::uint32_t v = 0;
    int significant = 0;
    for (; c != kNoCodePoint; c = reader.Next()) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      if (significant == 0 && d == 0) continue;
      if (++significant > 8) return false;
      v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    value = negative ? 0u - v : v;
    return true;
  }
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint64_t v = 0;
  for (; c != kNoCodePoint; c = reader.Next()) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > limit) return false;  // more digits only make it larger
  }
  value = static_cast<std::uint32_t>(negative ? 0 - v : v);
  return true;
}

void AppendCodePoint(UnicodeString& out, std::uint32_t v) {
  if (v == 0) return;
  if (v < 0x10000) {
    out.push_back(static_cast<char16_t>(v));
  } else if (v <= kLastCodePoint) {
    out.push_back(LeadOf(v));
    out.push_back(TrailOf(v));
  } else {
    out.push_back(kReplacementCharacter);
  }
}

// --- The walks, for either screen -------------------------------------------------

template <template <const auto&> class Screen>
[[nodiscard]] __attribute__((always_inline)) inline UnicodeString Encode(const char16_t* p,
                                                                        std::size_t n) {
  // The exact length first: the text's own, corrected at each stop.
  std::size_t length = n;
  (void)ForEachStop<Screen<kEncodeStops>, kEncodeStops>(p, n, [&](std::size_t i) {
    switch (const char16_t u = p[i]) {
      case u'"': length += 5; break;
      case u'&': length += 4; break;
      case u'<':
      case u'>': length += 3; break;
      default:
        // U+0000 and lone surrogates vanish; a pair becomes its reference.
        if (AfterStop(p, i, n) == i + 2) {
          length += PairReferenceUnits(u) - 2;
        } else {
          length -= 1;
        }
        break;
    }
    return AfterStop(p, i, n);
  });

  UnicodeString out;
  out.reserve(length);
  std::size_t runStart = 0;
  (void)ForEachStop<Screen<kEncodeStops>, kEncodeStops>(p, n, [&](std::size_t i) {
    out.append(p + runStart, i - runStart);
    runStart = AfterStop(p, i, n);
    switch (const char16_t u = p[i]) {
      case u'"': out.append(kQuot, 6); break;
      case u'&': out.append(kAmp, 5); break;
      case u'<': out.append(kLt, 4); break;
      case u'>': out.append(kGt, 4); break;
      default:
        if (runStart == i + 2) AppendHexReference(out, CombineSurrogates(u, p[i + 1]));
        break;  // U+0000 and lone surrogates leave nothing
    }
    return runStart;
  });
  out.append(p + runStart, n - runStart);
  assert(out.size() == length);
  return out;
}

template <template <const auto&> class Screen>
[[nodiscard]] __attribute__((always_inline)) inline UnicodeString Decode(const char16_t* p,
                                                                        std::size_t n) {
  // Every reference gives at most as many units as it takes, so this is enough.
  UnicodeString out;
  out.reserve(n);
  // The first ";" or U+0000 after the "#" of the last numeric reference tried
  // (n when there is none). Still the first one for a later "#" before it.
  std::size_t terminator = 0;
  std::size_t runStart = 0;
  const auto stop = [&](std::size_t i) {
    out.append(p + runStart, i - runStart);
    const char16_t u = p[i];
    if (u == 0) return kEndWalk;  // U+0000 met as text ends the walk and drops the rest
    if (IsSurrogate(u)) {
      const bool pair = IsLeadSurrogate(u) && i + 1 < n && IsTrailSurrogate(p[i + 1]);
      if (pair) out.append(p + i, 2);
      return runStart = i + (pair ? 2 : 1);
    }

    // An "&": one of the four names, a numeric reference, or itself.
    CodePointReader reader{p, n, i + 1};
    const std::uint32_t first = reader.Next();
    if (first == '#') {
      const std::size_t hash = reader.i - 1;
      if (terminator <= hash)
        terminator = NextIn<Screen<kTerminators>, kTerminators>(p, hash + 1, n);
      std::uint32_t value = 0;
      if (ParseNumber(p, hash + 1, terminator, value)) {
        AppendCodePoint(out, value);
        // A reference that ran to the end of the text ends the walk.
        return runStart = terminator == n ? kEndWalk : terminator + 1;
      }
    } else if (const char16_t character = MatchNamedEntity(reader, first); character != 0) {
      out.push_back(character);
      return runStart = reader.i;
    }
    out.push_back(u'&');
    return runStart = i + 1;
  };
  if (ForEachStop<Screen<kDecodeStops>, kDecodeStops>(p, n, stop) != kEndWalk)
    out.append(p + runStart, n - runStart);
  return out;
}

#if defined(QUORNEL_X86_WIDE_PATHS)
TU_TARGET_AVX2 __attribute__((flatten)) UnicodeString EncodeAvx2(const char16_t* p, std::size_t n) {
  return Encode<Avx2UnitScreen>(p, n);
}
TU_TARGET_AVX2 __attribute__((flatten)) UnicodeString DecodeAvx2(const char16_t* p, std::size_t n) {
  return Decode<Avx2UnitScreen>(p, n);
}
#endif

}  // namespace

UnicodeString TuHTMLEncode(const UnicodeString& s) {
  if (s.empty()) return {};
#if defined(QUORNEL_X86_WIDE_PATHS)
  if (UsesAvx2Screen()) return EncodeAvx2(s.data(), s.size());
#endif
  return Encode<BaselineUnitScreen>(s.data(), s.size());
}

UnicodeString TuHTMLDecode(const UnicodeString& s) {
  if (s.empty()) return {};
#if defined(QUORNEL_X86_WIDE_PATHS)
  if (UsesAvx2Screen()) return DecodeAvx2(s.data(), s.size());
#endif
  return Decode<BaselineUnitScreen>(s.data(), s.size());
}
