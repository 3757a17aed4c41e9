#include "engine/codec/encoding_aliases.h"

#include <algorithm>
#include <iterator>

namespace quornel::engine {
namespace {

#include "tables/encodings/encoding_aliases.inc"

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

std::optional<std::uint32_t> FindPython(std::string_view spelling) {
  const auto* it = std::lower_bound(std::begin(kPythonNames), std::end(kPythonNames), spelling,
                                    [](const EncodingAlias& row, std::string_view key) {
                                      return std::string_view(row.name) < key;
                                    });
  if (it == std::end(kPythonNames) || it->name != spelling) return std::nullopt;
  return it->codePage;
}

}  // namespace

std::string PythonSpelling(std::string_view name) {
  std::string spelling;
  bool gap = false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return {};
    const char lower = AsciiLower(c);
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '.') {
      if (gap && !spelling.empty()) spelling += '_';
      spelling += lower;
      gap = false;
    } else {
      gap = true;
    }
  }
  return spelling;
}

std::optional<std::uint32_t> FindEncodingAlias(std::string_view name) {
  for (const EncodingAlias& row : kExactNames) {
    if (EqualNoCase(row.name, name)) return row.codePage;
  }
  std::string spelling = PythonSpelling(name);
  if (spelling.empty()) return std::nullopt;
  if (const auto codePage = FindPython(spelling)) return codePage;
  // Python tries the name once more with its dots made underscores
  // (iso_646.irv:1991).
  std::replace(spelling.begin(), spelling.end(), '.', '_');
  return FindPython(spelling);
}

std::span<const EncodingAlias> WebAndIanaNames() { return kExactNames; }
std::span<const EncodingAlias> PythonNames() { return kPythonNames; }

}  // namespace quornel::engine
