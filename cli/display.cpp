#include "cli/display.h"

#include <cstdint>
#include <cstdio>

#include "platform/unicode_properties.h"
#include "platform/unicode_text.h"

namespace quornel::cli {
using platform::AppendUtf8;
using platform::ForEachCodePoint;

namespace {

// The controls that reorder what a terminal shows (U+202A-U+202E,
// U+2066-U+2069): a name holding one can show as another.
bool IsBidiControl(std::int32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// The well-formed UTF-8 sequence at s[i] (shortest form, no surrogate, at
// most U+10FFFF), and i moved past it; or -1, and i moved past the bytes
// that begin a sequence but cannot go on (one at least), each of which is
// then shown alone.
std::int32_t NextUtf8(const std::uint8_t* s, std::size_t& i, std::size_t length) {
  const std::uint8_t lead = s[i++];
  if (lead < 0x80) return lead;
  std::size_t more = 0;
  std::int32_t c = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (std::size_t k = 0; k < more; ++k, low = 0x80, high = 0xBF) {
    if (i >= length || s[i] < low || s[i] > high) return -1;
    c = (c << 6) | (s[i++] & 0x3F);
  }
  return c;
}

}  // namespace

// A name as people can tell it from its look-alikes: combining marks as
// \u3099 (a decomposed か\u3099 and a composed が look the same on a
// terminal), control characters (C0, DEL, C1: ESC would colour the terminal,
// a line feed split a line) and the bidirectional controls (they reorder
// what follows), and bytes that are not UTF-8 as \xNN.
std::string ShownName(std::string_view bytes) {
  std::string out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t length = bytes.size();
  for (std::size_t i = 0; i < length;) {
    const std::size_t start = i;
    const std::int32_t c = NextUtf8(s, i, length);
    char buffer[16];
    if (c < 0) {
      for (std::size_t j = start; j < i; ++j) {
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(s[j]));
        out += buffer;
      }
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
      out += buffer;
    } else if (!platform::IsStarter(static_cast<char32_t>(c)) || (c >= 0x80 && c < 0xA0) || IsBidiControl(c)) {
      std::snprintf(buffer, sizeof buffer, c > 0xFFFF ? "\\U%08X" : "\\u%04X",
                    static_cast<unsigned>(c));
      out += buffer;
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

std::string Utf8ForDisplay(std::u16string_view text) { return platform::Utf8Lenient(text); }

std::string CodePoints(std::u16string_view text) {
  std::string out;
  ForEachCodePoint(text, [&](char32_t c, bool) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%sU+%04X", out.empty() ? "" : " ",
                  static_cast<unsigned>(c));
    out += buffer;
  });
  return out;
}

std::string Visible(std::u16string_view text) {
  std::string out;
  ForEachCodePoint(text, [&](char32_t c, bool lone) {
    if (c == u'\t') {
      out += "\\t";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\n') {
      out += "\\n";
    } else {
      AppendUtf8(out, lone ? 0xFFFD : c);
    }
  });
  return out;
}

}  // namespace quornel::cli
