#include "cli/display.h"

#include <cstdint>
#include <cstdio>

#include "platform/unicode_properties.h"
#include "platform/unicode_text.h"
#include "platform/utf8_rules.h"

namespace quornel::cli {
using platform::AppendUtf8;
using platform::ForEachCodePoint;

namespace {

// The controls that reorder what a terminal shows (U+202A-U+202E,
// U+2066-U+2069): a name holding one can show as another.
bool IsBidiControl(std::int32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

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
    // A sequence that is ill-formed or cut by the end shows the bytes of its
    // maximal subpart, each alone.
    const platform::Utf8Sequence sequence = platform::ReadUtf8Sequence(s + i, length - i);
    i += sequence.WellFormed() ? sequence.length : sequence.prefix;
    const std::int32_t c = sequence.WellFormed() ? static_cast<std::int32_t>(sequence.value) : -1;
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
