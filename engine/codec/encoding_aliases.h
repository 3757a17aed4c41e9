// The encoding names users bring from other tools that the MIME database
// lacks: WHATWG labels (gb18030, sjis, windows-949), IANA names
// (windows-31j, IBM437) and Python's codec names (uhc, johab, euc_jp), each
// with the Windows code page it stands for. The table is generated
// (tables/encodings/gen_encoding_aliases.py), which says which source's
// meaning a name keeps where they disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quornel::engine {

// kUtf16WithMark stands for the host's own utf-16 (byte order mark followed
// on input, written on output), what Python's utf_16 does; no Windows code
// page is that, and 0 is none.
inline constexpr std::uint32_t kUtf16WithMark = 0;

struct EncodingAlias {
  const char* name;
  std::uint32_t codePage;  // or kUtf16WithMark
};

// FindEncodingAlias gives what `name` stands for: a WHATWG label or an IANA
// name matched without regard to case, else one of Python's names in
// Python's spelling (PythonSpelling), so shift-jis, Shift JIS and SHIFT_JIS
// all find shift_jis. Nullopt for a name in none of them.
[[nodiscard]] std::optional<std::uint32_t> FindEncodingAlias(std::string_view name);

// WebAndIanaNames and PythonNames list the table, as FindEncodingAlias
// searches it; Python's names in Python's spelling.
[[nodiscard]] std::span<const EncodingAlias> WebAndIanaNames();
[[nodiscard]] std::span<const EncodingAlias> PythonNames();

// AsciiLower lowers A-Z alone: encoding names are matched without regard to
// ASCII case, whatever the locale.
[[nodiscard]] constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// PythonSpelling is `name` as Python looks codec names up: ASCII letters in
// lower case, each run of characters other than letters, digits and "."
// as one "_", none at either end ("-EUC JP" is "euc_jp"). Empty for a name
// with a byte outside ASCII, which no codec name has.
[[nodiscard]] std::string PythonSpelling(std::string_view name);

}  // namespace quornel::engine
