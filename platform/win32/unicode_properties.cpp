// Character properties and normalization for the engine, from the system's
// NormalizeString. Windows offers the four forms but no quick check,
// combining class or boundary; they are derived per code point the way the
// Unicode standard defines them (as the web backend derives them from the
// browser's forms):
// - a form's quick check is no where the form changes the character alone,
//   and for the composing forms maybe where the character is the second of a
//   primary composite's pair (it may join what stands before it);
// - a decomposition starts with class 0 unless the canonical ordering moves
//   its first character before U+0345 (class 240, the highest, held by U+0345
//   alone);
// - a form has a boundary before a character whose decomposition starts with
//   class 0 and, for the composing forms, with a character that joins
//   nothing before it.
// The properties are made 64 code points at a time, when one of them is
// first asked for. A mark is what GetStringTypeW calls non-spacing or a vowel
// mark (a precomposed letter only when the first of its decomposition is
// one), and every character whose decomposition starts with a non-zero class.
// Character names come from the table the web build carries.
// windows_api.h comes first: it sets the system's headers apart from ours.
#include "platform/win32/windows_api.h"

#include "platform/unicode_properties.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/unicode_text.h"
#include "platform/web/character_names.h"

namespace quornel::platform {
namespace {

enum Bit : std::uint16_t {
  kYesC = 1 << 0,
  kYesD = 1 << 1,
  kYesKC = 1 << 2,
  kYesKD = 1 << 3,
  kStarter = 1 << 4,
  kMark = 1 << 5,
  kBoundaryC = 1 << 6,
  kBoundaryD = 1 << 7,
  kBoundaryKC = 1 << 8,
  kBoundaryKD = 1 << 9,
  kMade = 1 << 15,
};

std::uint16_t YesBit(NormalForm form) {
  switch (form) {
    case NormalForm::kC: return kYesC;
    case NormalForm::kD: return kYesD;
    case NormalForm::kKC: return kYesKC;
    case NormalForm::kKD: return kYesKD;
  }
  return 0;
}

std::uint16_t BoundaryBit(NormalForm form) {
  switch (form) {
    case NormalForm::kC: return kBoundaryC;
    case NormalForm::kD: return kBoundaryD;
    case NormalForm::kKC: return kBoundaryKC;
    case NormalForm::kKD: return kBoundaryKD;
  }
  return 0;
}

::NORM_FORM SystemForm(NormalForm form) {
  switch (form) {
    case NormalForm::kC: return ::NormalizationC;
    case NormalForm::kD: return ::NormalizationD;
    case NormalForm::kKC: return ::NormalizationKC;
    case NormalForm::kKD: return ::NormalizationKD;
  }
  return ::NormalizationC;
}

char32_t Next(std::u16string_view text, std::size_t& i) {
  const char32_t u = text[i++];
  if (IsHighSurrogate(u) && i < text.size() && IsLowSurrogate(text[i])) {
    return 0x10000 + ((u - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return u;
}

// A stretch with no unpaired surrogate in the form; itself where the system
// cannot make it.
std::u16string NormalizeWhole(NormalForm form, std::u16string_view text) {
  if (text.empty()) return {};
  const auto* source = win32::SystemText(text.data());
  const int length = static_cast<int>(text.size());
  int size = ::NormalizeString(SystemForm(form), source, length, nullptr, 0);
  for (int attempt = 0; size > 0 && attempt < 8; ++attempt) {
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    const int written = ::NormalizeString(SystemForm(form), source, length, win32::SystemText(out.data()), size);
    if (written > 0) {
      out.resize(static_cast<std::size_t>(written));
      return out;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    size = -written + size;  // the system's new estimate is the negated count
    if (size <= static_cast<int>(out.size())) size = static_cast<int>(out.size()) * 2;
  }
  return std::u16string(text);
}

// The form of `text`, unpaired surrogates carried through as they are (the
// system refuses a text with one).
std::u16string NormalizeText(NormalForm form, std::u16string_view text) {
  std::u16string out;
  std::size_t stretch = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = Next(text, i);
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      out += NormalizeWhole(form, text.substr(stretch, at - stretch));
      out.push_back(static_cast<char16_t>(c));
      stretch = i;
    }
  }
  out += NormalizeWhole(form, text.substr(stretch));
  return out;
}

std::u16string Units(char32_t c) {
  std::u16string s;
  AppendUtf16(s, c);
  return s;
}

char32_t First(std::u16string_view text) {
  std::size_t i = 0;
  return text.empty() ? 0 : Next(text, i);
}

// The characters that join what stands before them: the last characters of
// the canonical decompositions of the primary composites (all in planes 0
// and 1), and the Hangul vowels and trailing consonants.
class Joins {
 public:
  Joins() {
    for (char32_t c = 0x1161; c <= 0x1175; ++c) Set(c);
    for (char32_t c = 0x11A8; c <= 0x11C2; ++c) Set(c);
    for (char32_t block = 0; block < 0x20000; block += 64) {
      if (block >= 0xD800 && block < 0xE000) continue;
      if (block >= 0xAC00 && block + 63 <= 0xD7A3) continue;
      std::u16string text;
      for (char32_t c = block; c < block + 64; ++c) AppendUtf16(text, c);
      if (NormalizeWhole(NormalForm::kD, text) == text) continue;
      for (char32_t c = block; c < block + 64; ++c) {
        if (c >= 0xAC00 && c <= 0xD7A3) continue;
        const std::u16string unit = Units(c);
        const std::u16string d = NormalizeWhole(NormalForm::kD, unit);
        if (d == unit || NormalizeWhole(NormalForm::kC, d) != unit) continue;
        std::size_t i = 0;
        char32_t last = 0;
        while (i < d.size()) last = Next(d, i);
        Set(last);
      }
    }
  }
  bool Has(char32_t c) const { return c < bits_.size() * 64 && (bits_[c >> 6] >> (c & 63) & 1) != 0; }

 private:
  void Set(char32_t c) {
    if (c < bits_.size() * 64) bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  std::array<std::uint64_t, 0x20000 / 64> bits_{};
};

const Joins& JoinSet() {
  static const Joins joins;
  return joins;
}

// Whether the decomposition `d` (of one character) starts with class 0.
bool StartsWithStarter(NormalForm form, char32_t c) {
  if (c == 0x0345) return false;
  const std::u16string probe = u"\u0345" + Units(c);
  return NormalizeWhole(form, probe)[0] == u'\u0345';
}

std::uint16_t Make(char32_t c) {
  if (c >= 0xD800 && c < 0xE000) {
    return kYesC | kYesD | kYesKC | kYesKD | kStarter | kBoundaryC | kBoundaryD | kBoundaryKC | kBoundaryKD;
  }
  const std::u16string unit = Units(c);
  const Joins& joins = JoinSet();
  std::uint16_t bits = 0;
  const std::u16string d = NormalizeWhole(NormalForm::kD, unit);
  const std::u16string kd = NormalizeWhole(NormalForm::kKD, unit);
  if (d == unit) bits |= kYesD;
  if (kd == unit) bits |= kYesKD;
  if (!joins.Has(c)) {
    if (NormalizeWhole(NormalForm::kC, unit) == unit) bits |= kYesC;
    if (NormalizeWhole(NormalForm::kKC, unit) == unit) bits |= kYesKC;
  }
  const bool starter = StartsWithStarter(NormalForm::kD, c);
  const bool compatibilityStarter = StartsWithStarter(NormalForm::kKD, c);
  if (starter) bits |= kStarter | kBoundaryD;
  if (compatibilityStarter) bits |= kBoundaryKD;
  if (starter && !joins.Has(First(d))) bits |= kBoundaryC;
  if (compatibilityStarter && !joins.Has(First(kd))) bits |= kBoundaryKC;
  // The system calls a precomposed letter non-spacing for its accent (é is
  // C3_ALPHA | C3_NONSPACING | C3_DIACRITIC): a character that decomposes is
  // a mark only where what it starts with is one (U+0F73 is, as U+0F71).
  const auto flagged = [](char32_t m) {
    ::WORD type = 0;
    const std::u16string units = Units(m);
    return m <= 0xFFFF && ::GetStringTypeW(CT_CTYPE3, win32::SystemText(units.data()), 1, &type) != 0 &&
           (type & (C3_NONSPACING | C3_VOWELMARK)) != 0;
  };
  const bool marked = flagged(c) && (d == unit || flagged(First(d)));
  if (marked || !starter) bits |= kMark;
  return bits;
}

// The properties of every code point, a block of 64 made at a time.
std::uint16_t Properties(char32_t c) {
  if (c > 0x10FFFF) return Make(0xFFFD);
  static std::vector<std::atomic<std::uint16_t>> table(0x110000);
  static std::mutex making;
  const std::uint16_t known = table[c].load(std::memory_order_acquire);
  if ((known & kMade) != 0) return known;
  const std::lock_guard<std::mutex> lock(making);
  const char32_t block = c & ~char32_t{63};
  for (char32_t b = block; b < block + 64; ++b) {
    if ((table[b].load(std::memory_order_relaxed) & kMade) == 0) {
      table[b].store(Make(b) | kMade, std::memory_order_release);
    }
  }
  return table[c].load(std::memory_order_acquire);
}

}  // namespace

char32_t SimpleUppercase(char32_t c) {
  const std::u16string unit = Units(c);
  wchar_t upper[4] = {};
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, win32::SystemText(unit.data()),
                                static_cast<int>(unit.size()), upper, 4, nullptr, nullptr, 0);
  if (n <= 0) return c;
  const std::u16string_view mapped(reinterpret_cast<const char16_t*>(upper), static_cast<std::size_t>(n));
  std::size_t i = 0;
  const char32_t u = Next(mapped, i);
  return i == mapped.size() ? u : c;
}

bool IsMark(char32_t c) { return (Properties(c) & kMark) != 0; }

bool IsStarter(char32_t c) { return (Properties(c) & kStarter) != 0; }

bool QuickCheckYes(NormalForm form, char32_t c) { return (Properties(c) & YesBit(form)) != 0; }

std::optional<std::vector<std::pair<char32_t, char32_t>>> ChangeableRanges(NormalForm) { return std::nullopt; }

bool HasBoundaryBefore(NormalForm form, char32_t c) { return (Properties(c) & BoundaryBit(form)) != 0; }

// The quick check per code point, stretch by stretch between boundaries; a
// stretch with a mark in it is checked whole by normalizing it, as it may be
// out of canonical order. Where something fails the span ends where ICU's
// does: for the composing forms at the start of the stretch, for the
// decomposing ones after the starter that begins it.
std::size_t SpanQuickCheckYes(NormalForm form, std::u16string_view text) {
  const std::uint16_t yes = YesBit(form);
  const std::uint16_t boundary = BoundaryBit(form);
  const bool composing = form == NormalForm::kC || form == NormalForm::kKC;
  std::size_t stretch = 0;
  std::size_t afterStarter = 0;
  bool marked = false;
  auto stretchPasses = [&](std::size_t end) {
    if (!marked) return true;
    const std::u16string_view s = text.substr(stretch, end - stretch);
    return NormalizeText(form, s) == s;
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const std::uint16_t bits = Properties(Next(text, i));
    if ((bits & boundary) != 0 && at != stretch) {
      if (!stretchPasses(at)) return afterStarter;
      stretch = at;
      marked = false;
    }
    if (at == stretch) afterStarter = !composing && (bits & kStarter) != 0 ? i : at;
    if ((bits & yes) == 0) return at == stretch ? at : afterStarter;
    marked = marked || (bits & kStarter) == 0;
  }
  return stretchPasses(text.size()) ? text.size() : afterStarter;
}

bool Normalize(NormalForm form, std::u16string_view text, std::u16string& out) {
  out = NormalizeText(form, text);
  return true;
}

std::optional<char32_t> ComposePair(char32_t first, char32_t second) {
  std::u16string pair = Units(first);
  AppendUtf16(pair, second);
  const std::u16string composed = NormalizeText(NormalForm::kC, pair);
  std::size_t i = 0;
  if (composed.empty()) return std::nullopt;
  const char32_t c = Next(composed, i);
  if (i != composed.size() || c == first ||
      NormalizeText(NormalForm::kD, composed) != NormalizeText(NormalForm::kD, pair)) {
    return std::nullopt;
  }
  return c;
}

std::string CharacterName(char32_t c) { return web::TableCharacterName(c); }

}  // namespace quornel::platform
