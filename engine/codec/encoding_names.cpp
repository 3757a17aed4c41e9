#include "engine/codec/encoding_names.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <numeric>

#include "engine/codec/encoding_aliases.h"
#include "platform/code_page_stream.h"
#include "platform/registry.h"
#include "platform/unicode_text.h"
#include "textunits/charsets.h"

namespace quornel::engine {
namespace {

namespace pf = quornel::platform;

constexpr const char* kBuiltinNames[] = {"utf-8", "utf-16", "utf-16le", "utf-16be", "ansi"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// "cp51932" or "51932".
std::optional<std::uint32_t> CodePageNumber(std::string_view name) {
  if (StartsWithNoCase(name, "cp")) name.remove_prefix(2);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (name.empty() || ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return value;
}

std::string Describe(std::string_view name, std::uint32_t codePage) {
  const std::string number = std::to_string(codePage);
  // Python's cp273 is Windows' 20273: the name is kept when its number is
  // not the code page's.
  return CodePageNumber(name) == codePage ? "code page " + number
                                          : std::string(name) + " (code page " + number + ")";
}

std::optional<NamedEncoding> ForCodePage(std::string_view name, std::uint32_t codePage,
                                         Direction direction, std::string& error) {
  switch (codePage) {
    case 65001:
      return NamedEncoding{Encoding::Utf8, 0};
    case 1200:
      return NamedEncoding{Encoding::Utf16LE, 0};
    case 1201:
      return NamedEncoding{Encoding::Utf16BE, 0};
    default:
      break;
  }
  // 0 to 3 are the platform's stand-ins for the system code pages
  // (CP_ACP, CP_OEMCP, ...), not code pages of their own.
  const bool converts =
      codePage > 3 && (direction == Direction::kInput
                           ? pf::MakeDecoder(codePage, pf::MB_ERR_INVALID_CHARS) != nullptr
                           : pf::MakeEncoder(codePage, 0) != nullptr);
  if (!converts) {
    error = "encoding " + Describe(name, codePage) + " is not one quornel can " +
            (direction == Direction::kInput ? "read" : "write");
    return std::nullopt;
  }
  return NamedEncoding{Encoding::CodePage, codePage};
}

std::string ToUtf8(const std::u16string& text) { return pf::Utf8Lenient(text); }

// Whether the platform converts `codePage` either way, asked once for each.
bool Converts(std::uint32_t codePage, std::map<std::uint32_t, bool>& known) {
  const auto [it, added] = known.try_emplace(codePage, false);
  if (added) {
    it->second = codePage == kUtf16WithMark || codePage == 65001 || codePage == 1200 ||
                 codePage == 1201 ||
                 (codePage > 3 && (pf::MakeDecoder(codePage, pf::MB_ERR_INVALID_CHARS) != nullptr ||
                                   pf::MakeEncoder(codePage, 0) != nullptr));
  }
  return it->second;
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitute =
          diagonal + (AsciiLower(a[i - 1]) == AsciiLower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> ClosestNames(std::string_view name, const std::vector<std::string>& known,
                                      std::size_t count) {
  // A third of the name, at least two: "eucjq" finds "euc-jp" and "sjsi"
  // finds "sjis", while "latin0" is not offered the whole database.
  const std::size_t limit = std::max<std::size_t>(2, name.size() / 3);
  std::vector<std::pair<std::size_t, std::string>> near;
  for (const std::string& candidate : known) {
    // The database's internal entries (_autodetect, _iso-2022-jp$ESC) work
    // but are no one's first guess.
    if (candidate.empty() || candidate[0] == '_') continue;
    const std::size_t distance = EditDistance(name, candidate);
    if (distance <= limit) near.emplace_back(distance, candidate);
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& entry : near) {
    const std::string& candidate = entry.second;
    // The database spells some names twice, differing in case only, and
    // Python's spelling of a name (euc_jp) finds the same as the name itself.
    const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      if (EditDistance(n, candidate) == 0) return true;
      const std::string spelling = PythonSpelling(n);
      return !spelling.empty() && spelling == PythonSpelling(candidate);
    });
    if (!seen) names.push_back(candidate);
    if (names.size() == count) break;
  }
  return names;
}

std::vector<std::string> KnownEncodingNames() {
  std::vector<std::string> names(std::begin(kBuiltinNames), std::end(kBuiltinNames));
  pf::RegistryReader registry(pf::HKEY_CLASSES_ROOT);
  if (registry.OpenKeyReadOnly(u"\\Mime\\Database\\Charset")) {
    for (const std::u16string& key : registry.GetKeyNames()) names.push_back(ToUtf8(key));
  }
  // The other sources' names, less those of code pages the platform does
  // not convert at all (EBCDIC, the Mac pages): no use suggesting them.
  std::map<std::uint32_t, bool> converts;
  for (const auto table : {WebAndIanaNames(), PythonNames()}) {
    for (const EncodingAlias& alias : table) {
      if (Converts(alias.codePage, converts)) names.emplace_back(alias.name);
    }
  }
  return names;
}

std::optional<NamedEncoding> ResolveEncodingName(std::string_view name, Direction direction,
                                                 std::string& error) {
  if (const auto builtin = ParseEncoding(name)) return NamedEncoding{*builtin, 0};
  std::uint16_t codePage = 0;
  try {
    codePage = TuCharsetToCodepage(pf::Utf16Lenient(name));
  } catch (const pf::RegistryError& e) {
    error = std::string("the MIME database is damaged (") + e.what() + "), so charset " +
            std::string(name) + " cannot be looked up";
    return std::nullopt;
  }
  if (codePage != 0) return ForCodePage(name, codePage, direction, error);
  if (const auto alias = FindEncodingAlias(name)) {
    if (*alias == kUtf16WithMark) return NamedEncoding{Encoding::Utf16, 0};
    return ForCodePage(name, *alias, direction, error);
  }
  if (const auto number = CodePageNumber(name)) {
    return ForCodePage(name, *number, direction, error);
  }
  error = "unknown encoding " + std::string(name);
  const std::vector<std::string> closest = ClosestNames(name, KnownEncodingNames());
  if (!closest.empty()) {
    error += " (did you mean ";
    for (std::size_t i = 0; i < closest.size(); ++i) {
      error += (i == 0 ? "" : i + 1 == closest.size() ? " or " : ", ") + closest[i];
    }
    error += "?)";
  }
  error += "; quornel takes utf-8, utf-16, utf-16le, utf-16be, ansi, a charset name of the "
           "MIME database, WHATWG, IANA or Python such as euc-jp, gb18030 or windows-31j, or "
           "a code page number such as cp932";
  return std::nullopt;
}

}  // namespace quornel::engine
