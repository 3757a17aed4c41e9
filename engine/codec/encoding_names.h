// The names --input-encoding and --output-encoding take: the host's own
// (utf-8, utf-16, utf-16le, utf-16be, ansi), the MIME database's charset
// names (euc-jp, iso-2022-jp, shift_jis, windows-1252, ...), the WHATWG,
// IANA and Python names the database lacks (gb18030, windows-31j, sjis,
// uhc; see encoding_aliases.h) and code page numbers (cp51932 or 51932), in
// that order of precedence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/text_codec.h"

namespace quornel::engine {

struct NamedEncoding {
  Encoding encoding = Encoding::Utf8;
  std::uint32_t codePage = 0;  // for Encoding::CodePage
};

enum class Direction { kInput, kOutput };

// ResolveEncodingName finds what `name` stands for and checks that the
// platform converts it that way. Code pages 65001, 1200 and 1201 become
// the host's own UTF-8, UTF-16LE and UTF-16BE, which report bad input more
// precisely. Nullopt with `error` set for an unknown name (with the closest
// known names), a name the database knows but the platform cannot convert,
// or a damaged database.
[[nodiscard]] std::optional<NamedEncoding> ResolveEncodingName(std::string_view name,
                                                               Direction direction,
                                                               std::string& error);

// KnownEncodingNames lists the host's names, the database's charset names
// and the WHATWG, IANA and Python names, as they are spelled there; of the
// last, only those of code pages the platform converts one way or the other.
[[nodiscard]] std::vector<std::string> KnownEncodingNames();

// ClosestNames picks up to `count` of `known` nearest to `name` by edit
// distance, ignoring case, nearest first; names too far to be a slip of
// the keyboard are left out, so the list may be empty, and of two names
// that are one in Python's spelling (euc-jp, EUC_JP) only the first is.
[[nodiscard]] std::vector<std::string> ClosestNames(std::string_view name,
                                                    const std::vector<std::string>& known,
                                                    std::size_t count = 3);

// EditDistance counts the insertions, deletions and substitutions that
// turn `a` into `b`, ignoring ASCII case.
[[nodiscard]] std::size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace quornel::engine
