/*
 * Maps a host encoding name to an Encoding, ignoring ASCII case; each UTF name is accepted with or
 * without its hyphen.
 */
#include "engine/codec/text_codec.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace quornel::engine {

std::optional<Encoding> ParseEncoding(std::string_view name) {
  std::string lower(name);
  // The cast to unsigned char keeps bytes above 0x7F out of tolower's undefined negative range.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "utf-8" || lower == "utf8") return Encoding::Utf8;
  if (lower == "utf-16" || lower == "utf16") return Encoding::Utf16;
  if (lower == "utf-16le" || lower == "utf16le") return Encoding::Utf16LE;
  if (lower == "utf-16be" || lower == "utf16be") return Encoding::Utf16BE;
  if (lower == "ansi") return Encoding::Ansi;
  // Any other name, empty included, gives nullopt.
  return std::nullopt;
}

}  // namespace quornel::engine
