/*
 * Reference HTML entity codec over code point arrays. The encoder and the decoder each convert the
 * UTF-16 input to UTF-32 with its trailing zero element, walk it one code point at a time and
 * append UTF-16 output. Both use the kEntities table: the encoder looks each code point up in it,
 * and the decoder matches its texts without regard to case through BeginsWith. Numeric references
 * go through ParseNumber. WithoutLoneSurrogatesAndZeros gives the text an encode-then-decode round
 * trip is compared against.
 */
#include "textunits/support/html_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "textunits/utf16.h"

namespace reference {
namespace {

struct Entity {
  std::uint32_t character;
  const char* text;
};

// In the order the decoder tries them.
constexpr Entity kEntities[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}};

void AppendAscii(UnicodeString& out, const char* text) {
  while (*text != 0) out.push_back(static_cast<char16_t>(*text++));
}

// Folds only the ASCII capitals; every other code point, non-ASCII letters included, passes
// through unchanged.
std::uint32_t Lower(std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Whether a[k..] begins with `text`, letters compared without regard to case.
bool BeginsWith(const UCS4String& a, std::size_t k, std::size_t n, const char* text) {
  // The loop runs over `text`, not over `a`, so a match cut short by the end of the text fails at
  // k >= n rather than reading the terminator.
  for (; *text != 0; ++text, ++k)
    if (k >= n || Lower(a[k]) != Lower(static_cast<unsigned char>(*text))) return false;
  return true;
}

// The number text as a 32-bit signed integer, following the syntax step by
// step on a copy of the text.
bool ParseNumber(const UCS4String& text, std::uint32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // A sign is read once; a second sign later reaches the digit loop and fails there.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  int base = 10;
  // A leading "$", "x" or "X", or a "0x" prefix in the else branch, selects hex, so "x1F" and
  // "0x1F" both give 31.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, or a bare sign or prefix, has no digits and is rejected.
  if (i == text.size()) return false;

  // Value in 64 bits; digits beyond what 64 bits hold can only be leading
  // zeros if the result is to fit, so the value is checked as it grows.
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const std::uint32_t c = text[i];
    std::uint32_t d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && Lower(c) >= 'a' && Lower(c) <= 'f') {
      d = Lower(c) - 'a' + 10;
    } else {
      return false;
    }
    v = v * static_cast<std::uint64_t>(base) + d;
    // Rejecting past 32 bits at each step keeps the 64-bit product from overflowing, however many
    // digits follow.
    if (v > 0xFFFFFFFFull) return false;
  }
  // Only decimal is range-checked against the sign: "-2147483648" passes and gives 0x80000000,
  // while hex accepts anything up to 0xFFFFFFFF.
  if (base == 10 && v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  const auto u = static_cast<std::uint32_t>(v);
  value = negative ? static_cast<std::uint32_t>(0u - u) : u;
  return true;
}

}  // namespace

UnicodeString TuHTMLEncode(const UnicodeString& s) {
  UnicodeString out;
  if (s.empty()) return out;
  const UCS4String a = ::UTF16ToUTF32(s);
  // Stops before the last element, the terminator from UTF16ToUTF32.
  for (std::size_t k = 0; k + 1 < a.size(); ++k) {
    const std::uint32_t c = a[k];
    const Entity* entity = nullptr;
    for (const Entity& e : kEntities)
      if (e.character == c) entity = &e;
    if (entity != nullptr) {
      AppendAscii(out, entity->text);
    } else if (c >= 0x10000) {
      char text[32];
      std::snprintf(text, sizeof text, "&#x%X;", static_cast<unsigned>(c));
      AppendAscii(out, text);
    } else {
      out += ::CodePointToUTF16(c);
    }
  }
  return out;
}

UnicodeString TuHTMLDecode(const UnicodeString& s) {
  UnicodeString out;
  if (s.empty()) return out;
  const UCS4String a = ::UTF16ToUTF32(s);
  const std::size_t n = a.size() - 1;  // a[0..n), then the terminator
  std::size_t k = 0;
  // Decoding stops at the first zero code point, so anything after an embedded U+0000 is dropped.
  while (k < n && a[k] != 0) {
    if (a[k] != '&') {
      out += ::CodePointToUTF16(a[k]);
      ++k;
      continue;
    }
    const Entity* entity = nullptr;
    for (const Entity& e : kEntities) {
      if (BeginsWith(a, k, n, e.text)) {
        entity = &e;
        break;
      }
    }
    if (entity != nullptr) {
      out += ::CodePointToUTF16(entity->character);
      k += std::char_traits<char>::length(entity->text);
      continue;
    }
    if (k + 1 < n && a[k + 1] == '#') {
      std::size_t j = k + 2;
      while (j < n && a[j] != ';' && a[j] != 0) ++j;
      const UCS4String number(a.begin() + static_cast<std::ptrdiff_t>(k + 2),
                              a.begin() + static_cast<std::ptrdiff_t>(j));
      std::uint32_t value = 0;
      if (ParseNumber(number, value)) {
        out += ::CodePointToUTF16(value);
        // For "&#65;x", j is at ";", 65 gives "A" and k resumes at "x". With no ";", the number
        // ended the text and nothing is left.
        if (j == n) break;
        k = j + 1;
        continue;
      }
    }
    // An unrecognised "&" is kept and only it is consumed, so text such as "#zz;" after it is
    // copied unchanged.
    out.push_back(u'&');
    ++k;
  }
  return out;
}

UnicodeString WithoutLoneSurrogatesAndZeros(const UnicodeString& text) {
  const auto lead = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  const auto trail = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  UnicodeString kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lead(text[i]) && i + 1 < text.size() && trail(text[i + 1])) {
      // A lead followed by a trail is kept as a pair, and i++ steps over the trail so it is not
      // judged again on its own.
      kept += text.substr(i++, 2);
    } else if (!lead(text[i]) && !trail(text[i]) && text[i] != 0) {
      kept.push_back(text[i]);
    }
  }
  return kept;
}

}  // namespace reference
