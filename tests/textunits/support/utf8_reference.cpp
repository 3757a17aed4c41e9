/*
 * Reference UTF-8 codec between byte strings and UTF-32 arrays that end in a zero element. It
 * decodes and encodes one byte or one value at a time, without checking continuation bytes or
 * value ranges.
 */
#include "textunits/support/utf8_reference.h"

namespace reference {

UCS4String Utf8ToUtf32(std::string_view bytes) {
  UCS4String out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // A continuation byte outside a sequence is dropped without output.
    if (b < 0xC0) {
      ++i;
      continue;
    }
    if (b >= 0xFE) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t length = 2;
    while (b & (0x80u >> length)) ++length;  // the lead's run of ones
    // Only the lead of a cut sequence is skipped; its continuation bytes are then dropped one at a
    // time by the branch above.
    if (i + length > bytes.size()) {
      ++i;
      continue;
    }
    std::uint32_t v = b & (0x7Fu >> length);
    for (std::size_t j = 1; j < length; ++j) v = v << 6 | (static_cast<unsigned char>(bytes[i + j]) & 0x3F);
    out.push_back(v);
    i += length;
  }
  out.push_back(0);
  return out;
}

std::string Utf32ToUtf8(const UCS4String& values) {
  std::string out;
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const std::uint32_t v = values[i];
    // Values with the top bit set are dropped.
    if (v >= 0x80000000u) continue;
    if (v < 0x80) {
      out.push_back(static_cast<char>(v));
      continue;
    }
    // The smallest length whose payload holds the value: 11 bits in two
    // bytes, then five more bits per byte.
    std::size_t length = 2;
    while (length < 6 && v >> (5 * length + 1) != 0) ++length;
    // 0xFF00 >> length puts `length` ones in the lead's top bits. For U+3042 the length is 3,
    // giving 0xE3, then 0x81 and 0x82.
    out.push_back(static_cast<char>((0xFF00u >> length) | v >> (6 * (length - 1))));
    for (std::size_t j = length - 1; j-- > 0;) out.push_back(static_cast<char>(0x80 | (v >> (6 * j) & 0x3F)));
  }
  return out;
}

}  // namespace reference
