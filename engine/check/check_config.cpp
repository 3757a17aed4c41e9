/*
 * Loads a .quornel.toml check configuration and answers which rules apply to a path and which
 * paths are excluded. The text is first rewritten as ASCII-only TOML, then parsed by toml++, and
 * each top-level key is checked and stored, with errors given as "file:line: message". Globs match
 * '/'-separated paths relative to the configuration's folder, one name at a time through fnmatch,
 * with `**` for any run of names. CheckConfigFinder walks up from a folder to the nearest
 * configuration file and keeps each folder's result, and FindCheckConfig uses a fresh finder for
 * one path.
 */
#include "engine/check/check_config.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fnmatch.h>

// toml++ as headers only (no program depends on its shared library), and
// reporting errors by value: nothing here throws.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "engine/check/check_rules.h"
#include "platform/path_names.h"

namespace quornel::engine {
namespace {

namespace fs = std::filesystem;
using platform::Utf8Name;

// The name InFolder looks for in each folder.
constexpr const char* kFileName = ".quornel.toml";

// Gives the "file:line: " prefix of every error, taken from the start of the node's source region.
std::string Where(const fs::path& file, const toml::source_region& source) {
  return Utf8Name(file) + ":" + std::to_string(source.begin.line) + ": ";
}

// A list of strings, or an error naming the key.
bool Strings(const toml::node& node, const fs::path& file, std::string_view key, std::vector<std::string>& out,
             std::string& error) {
  // out is cleared only once the node is known to be an array; an item that is not a string fails,
  // citing its own line.
  const toml::array* array = node.as_array();
  if (array == nullptr) {
    error = Where(file, node.source()) + "'" + std::string(key) + "' must be a list of strings";
    return false;
  }
  out.clear();
  for (const toml::node& item : *array) {
    const auto text = item.value<std::string>();
    if (!text || !item.is_string()) {
      error = Where(file, item.source()) + "'" + std::string(key) + "' must be a list of strings";
      return false;
    }
    out.push_back(*text);
  }
  return true;
}

bool RuleList(const toml::node& node, const fs::path& file, std::string_view key, std::vector<std::string>& out,
              std::string& error) {
  // out[i] came from array item i, so an unknown name is reported at its own line, followed by
  // every known rule.
  if (!Strings(node, file, key, out, error)) return false;
  const std::vector<std::string> known = CheckRuleNames();
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (std::find(known.begin(), known.end(), out[i]) == known.end()) {
      error = Where(file, (*node.as_array())[i].source()) + "unknown rule '" + out[i] + "' in '" + std::string(key) +
              "' (rules: ";
      for (std::size_t k = 0; k < known.size(); ++k) error += (k ? ", " : "") + known[k];
      error += ")";
      return false;
    }
  }
  return true;
}

// The path of `path` below `directory`, '/'-separated; none outside it.
std::optional<std::string> RelativeTo(const fs::path& directory, const fs::path& path) {
  // Normalising first makes "a/../b" compare as "b". With directory /r, the path /r/docs/a.md
  // gives "docs/a.md", while /r itself (".") and /other/x ("../other/x") give none; the generic
  // form uses '/' on every system.
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  if (ec) return std::nullopt;
  const fs::path relative = absolute.lexically_relative(directory);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
  const std::u8string name = relative.generic_u8string();
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

// Keeps empty names: "a//b" gives a, "", b, and "" gives one empty name; npos - at takes the rest
// of the path.
std::vector<std::string_view> Names(std::string_view path) {
  std::vector<std::string_view> names;
  for (std::size_t at = 0;;) {
    const std::size_t slash = path.find('/', at);
    names.push_back(path.substr(at, slash - at));
    if (slash == std::string_view::npos) return names;
    at = slash + 1;
  }
}

// Whether the glob's names from `g` on match the path's from `p` on: `**`
// takes any number of names, every other glob name one name (fnmatch: `*`,
// `?` and `[...]`).
bool MatchNames(const std::vector<std::string_view>& glob, std::size_t g, const std::vector<std::string_view>& path,
                std::size_t p) {
  if (g == glob.size()) return p == path.size();
  if (glob[g] == "**") {
    // A trailing `**` is what is in the folder, at least one name.
    const std::size_t least = g + 1 == glob.size() ? 1 : 0;
    for (std::size_t from = p + least; from <= path.size(); ++from) {
      if (MatchNames(glob, g + 1, path, from)) return true;
    }
    return false;
  }
  if (p == path.size()) return false;
  // Copied because fnmatch needs NUL-terminated strings; names hold no '/', so `*` stays within
  // one name.
  const std::string pattern(glob[g]);
  const std::string name(path[p]);
  return ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0 && MatchNames(glob, g + 1, path, p + 1);
}

bool Match(std::string_view glob, std::string_view path) { return MatchNames(Names(glob), 0, Names(path), 0); }

// toml++ 3.3 asks whether a character is whitespace through a table that
// ends in __builtin_unreachable() for most characters outside ASCII (é,
// U+FB66-U+FEFE, ...), and it asks wherever whitespace may stand (between
// tokens, after a line-ending backslash in a multi-line string): undefined
// behaviour on a configuration file anyone may have put in a repository.
// So it is only ever given ASCII: TOML allows other characters only in
// strings and comments, and every string becomes a basic string with such
// characters as \u escapes (a literal one with its backslashes and quotes
// escaped too), which means the same; comments lose them. Lines stay where
// they were. False with "LINE: message" on a character TOML allows nowhere
// else, or bytes that are not UTF-8.
bool AsciiToml(std::string_view text, std::string& out, std::string& error) {
  enum class State { kCode, kComment, kBasic, kMultiBasic, kLiteral, kMultiLiteral } state = State::kCode;
  out.clear();
  out.reserve(text.size());
  std::size_t line = 1;
  // A UTF-8 byte order mark is dropped before anything is copied.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Counts the run of quote q starting at `at`, to tell `"` from `"""`.
  const auto quotes = [&](std::size_t at, char q) {
    std::size_t n = 0;
    while (at + n < text.size() && text[at + n] == q) ++n;
    return n;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // One UTF-8 character, whole and shortest.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
      char32_t c = length == 4 ? byte & 0x07 : length == 3 ? byte & 0x0F : byte & 0x1F;
      bool valid = length != 0 && i + length <= text.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        c = c << 6 | (next & 0x3F);
      }
      // Rejects overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below
      // 0x80, so it is rejected.
      valid = valid && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) &&
              c >= (length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u);
      if (!valid) {
        error = std::to_string(line) + ": bytes that are not UTF-8";
        return false;
      }
      if (state == State::kCode) {
        error = std::to_string(line) + ": a character other than ASCII outside a string or comment";
        return false;
      }
      if (state != State::kComment) {
        char escape[16];
        std::snprintf(escape, sizeof escape, c > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(c));
        out += escape;
      }
      i += length;
      continue;
    }
    const char c = text[i];
    if (c == '\n') ++line;
    switch (state) {
      case State::kCode:
        if (c == '#') {
          state = State::kComment;
        } else if (c == '"' || c == '\'') {
          // Three or more quotes open a multi-line string; a literal's opener is written with
          // double quotes too, so '''x''' comes out as """x""".
          const bool multi = quotes(i, c) >= 3;
          state = c == '"' ? (multi ? State::kMultiBasic : State::kBasic)
                           : (multi ? State::kMultiLiteral : State::kLiteral);
          out += multi ? "\"\"\"" : "\"";
          i += multi ? 3 : 1;
          continue;
        }
        out += c;
        break;
      case State::kComment:
        if (c == '\n') state = State::kCode;
        out += c;
        break;
      case State::kBasic:
      case State::kMultiBasic:
        // A backslash cannot escape a character that is about to become an escape itself, so this
        // is refused.
        if (c == '\\' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80) {
          error = std::to_string(line) + ": an escape sequence TOML does not have";
          return false;
        }
        // The pair is copied whole, so an escaped quote does not end the string, and a line-ending
        // backslash still counts its line.
        if (c == '\\' && i + 1 < text.size()) {
          if (text[i + 1] == '\n') ++line;
          out.append(text.substr(i, 2));
          i += 2;
          continue;
        }
        if (c == '"' && state == State::kBasic) state = State::kCode;
        if (c == '"' && state == State::kMultiBasic && quotes(i, '"') >= 3) {
          // Up to two quotes of the string's own may stand before the end.
          const std::size_t n = std::min<std::size_t>(quotes(i, '"'), 5);
          out.append(n, '"');
          i += n;
          state = State::kCode;
          continue;
        }
        out += c;
        break;
      case State::kLiteral:
      case State::kMultiLiteral:
        if (c == '\'' && (state == State::kLiteral || quotes(i, '\'') >= 3)) {
          const std::size_t n = state == State::kLiteral ? 1 : std::min<std::size_t>(quotes(i, '\''), 5);
          // In a multi-line literal, the quotes before the closing three are content, kept as
          // single quotes: '''a'''' closes on a run of four and writes ' then """; a one-line
          // literal writes just ".
          out.append(n - (state == State::kLiteral ? 1 : 3), '\'');
          out += state == State::kLiteral ? "\"" : "\"\"\"";
          i += n;
          state = State::kCode;
          continue;
        }
        // Backslashes and double quotes mean themselves in a literal string, so they are escaped
        // in the basic one: 'C:\x' becomes "C:\\x".
        if (c == '\\' || c == '"') out += '\\';
        out += c;
        break;
    }
    ++i;
  }
  return true;
}

}  // namespace

std::optional<CheckSeverity> ParseCheckSeverity(std::string_view name) {
  if (name == "error") return CheckSeverity::Error;
  if (name == "warning") return CheckSeverity::Warning;
  // "info" is taken as a short form of "information".
  if (name == "information" || name == "info") return CheckSeverity::Information;
  if (name == "hint") return CheckSeverity::Hint;
  return std::nullopt;
}

bool GlobMatches(std::string_view glob, std::string_view path) {
  // An empty glob matches nothing.
  if (glob.empty()) return false;
  if (glob.back() == '/') {
    // "docs/" is the folder and all in it.
    const std::string all = std::string(glob) + "**";
    return GlobMatches(all, path);
  }
  // A leading '/' ties the glob to the configuration's folder.
  if (glob.front() == '/') return Match(glob.substr(1), path);
  if (glob.find('/') != std::string_view::npos) return Match(glob, path);
  // A glob of one name matches that name at any depth.
  for (std::size_t at = 0;; ++at) {
    // "*.md" against "docs/a.md" fails on the whole path; then find gives 4, ++at gives 5, and
    // "a.md" matches.
    if (Match(glob, path.substr(at))) return true;
    at = path.find('/', at);
    if (at == std::string_view::npos) return false;
  }
}

std::optional<std::vector<std::string>> CheckConfig::RulesFor(const fs::path& path) const {
  // With no per-path entries, every path gets the top-level rules.
  if (paths.empty()) return rules;
  if (const std::optional<std::string> relative = RelativeTo(directory, path)) {
    for (const PathRules& p : paths) {
      // The first entry that matches wins, and its rules replace the top-level ones; a path
      // outside the folder, or one that nothing matches, gets the top-level rules.
      if (GlobMatches(p.glob, *relative)) return p.rules;
    }
  }
  return rules;
}

bool CheckConfig::Excludes(const fs::path& path, bool folder) const {
  if (exclude.empty()) return false;
  const std::optional<std::string> relative = RelativeTo(directory, path);
  if (!relative) return false;
  for (const std::string& glob : exclude) {
    if (GlobMatches(glob, *relative)) return true;
    if (folder && glob.size() > 3 && glob.substr(glob.size() - 3) == "/**" &&
        GlobMatches(glob.substr(0, glob.size() - 3), *relative)) {
      return true;
    }
  }
  return false;
}

bool ParseCheckConfig(std::string_view text, const fs::path& file, CheckConfig& config, std::string& error) {
  // Starts from defaults, so keys absent from the file keep their default values.
  config = CheckConfig();
  std::error_code ec;
  config.file = file;
  config.directory = fs::absolute(file, ec).lexically_normal().parent_path();
  std::string ascii;
  if (!AsciiToml(text, ascii, error)) {
    // AsciiToml's "LINE: message" becomes "file:LINE: message".
    error = Utf8Name(file) + ":" + error;
    return false;
  }
  toml::parse_result parsed = toml::parse(ascii, Utf8Name(file));
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    error = Where(file, e.source()) + std::string(e.description());
    return false;
  }
  const toml::table& table = parsed.table();
  for (const auto& [key, node] : table) {
    const std::string_view name = key.str();
    if (name == "rules") {
      std::vector<std::string> rules;
      if (!RuleList(node, file, name, rules, error)) return false;
      config.rules = std::move(rules);
    } else if (name == "codepage") {
      const std::optional<std::int64_t> number = node.value<std::int64_t>();
      // Checks the node's type as well as the range, so a float, 0, a negative number or anything
      // above 65535 is refused.
      if (!node.is_integer() || !number || *number <= 0 || *number > 65535) {
        error = Where(file, node.source()) + "'codepage' must be a code page number (932, 1252, ...)";
        return false;
      }
      config.codePage = static_cast<std::uint32_t>(*number);
    } else if (name == "severity") {
      const std::optional<std::string> word = node.value<std::string>();
      // Only a string node is looked up; any other type fails like an unknown word.
      const std::optional<CheckSeverity> severity = word && node.is_string() ? ParseCheckSeverity(*word) : std::nullopt;
      if (!severity) {
        error = Where(file, node.source()) + "'severity' must be \"error\", \"warning\", \"information\" or \"hint\"";
        return false;
      }
      config.severity = severity;
    } else if (name == "exclude") {
      if (!Strings(node, file, name, config.exclude, error)) return false;
    } else if (name == "paths") {
      const toml::table* globs = node.as_table();
      if (globs == nullptr) {
        error = Where(file, node.source()) + "'paths' must be a table of globs, as [paths.\"docs/**\"]";
        return false;
      }
      for (const auto& [glob, rulesTable] : *globs) {
        const toml::table* own = rulesTable.as_table();
        if (own == nullptr) {
          error = Where(file, rulesTable.source()) + "'paths.\"" + std::string(glob.str()) +
                  "\"' must be a table with 'rules'";
          return false;
        }
        CheckConfig::PathRules entry;
        entry.glob = std::string(glob.str());
        bool hasRules = false;
        for (const auto& [ownKey, ownNode] : *own) {
          if (ownKey.str() != "rules") {
            error = Where(file, ownKey.source()) + "unknown key '" + std::string(ownKey.str()) + "' in [paths.\"" +
                    entry.glob + "\"] (keys: rules)";
            return false;
          }
          if (!RuleList(ownNode, file, "rules", entry.rules, error)) return false;
          hasRules = true;
        }
        // An empty table such as [paths."docs/"] is refused rather than giving the glob no rules.
        if (!hasRules) {
          error = Where(file, rulesTable.source()) + "[paths.\"" + entry.glob + "\"] has no 'rules'";
          return false;
        }
        config.paths.push_back(std::move(entry));
      }
    } else {
      error = Where(file, key.source()) + "unknown key '" + std::string(name) +
              "' (keys: rules, codepage, severity, exclude, paths)";
      return false;
    }
  }
  // toml++ iterates a table in key order; the first glob that matches is
  // the one written first.
  std::stable_sort(config.paths.begin(), config.paths.end(), [&](const auto& a, const auto& b) {
    const toml::node* na = table["paths"][a.glob].node();
    const toml::node* nb = table["paths"][b.glob].node();
    const auto line = [](const toml::node* n) { return n ? n->source().begin.line : 0u; };
    return line(na) < line(nb);
  });
  return true;
}

bool LoadCheckConfig(const fs::path& file, CheckConfig& config, std::string& error) {
  // Read as binary, so the bytes reach AsciiToml unchanged; it drops any byte order mark itself.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = Utf8Name(file) + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = Utf8Name(file) + ": cannot be read";
    return false;
  }
  return ParseCheckConfig(text.str(), file, config, error);
}

std::shared_ptr<const CheckConfig> CheckConfigFinder::InFolder(const fs::path& folder, std::string& error) {
  // Failures are kept too, so asking again gives the same error without reading the file again.
  if (const auto known = byFolder_.find(Utf8Name(folder)); known != byFolder_.end()) {
    if (!known->second.config) error = known->second.error;
    return known->second.config;
  }
  Found found;
  std::error_code ec;
  // A failed check counts as no file, and the search goes on upward.
  if (const fs::path file = folder / kFileName; fs::is_regular_file(file, ec)) {
    auto config = std::make_shared<CheckConfig>();
    // A file that fails to load gives null with its error; the parent's configuration is not used
    // instead.
    if (LoadCheckConfig(file, *config, error)) {
      found.config = std::move(config);
    } else {
      found.error = error;
    }
  } else if (folder.has_relative_path()) {
    found.config = InFolder(folder.parent_path(), error);
    if (!found.config) found.error = error;
  } else {
    found.config = std::make_shared<CheckConfig>();  // the root, and none on the way
  }
  // Every folder on the walk is stored, so its subfolders stop at it on the next lookup.
  return byFolder_.emplace(Utf8Name(folder), std::move(found)).first->second.config;
}

bool FindCheckConfig(const fs::path& path, CheckConfig& config, std::string& error) {
  config = CheckConfig();
  std::error_code ec;
  fs::path folder = fs::absolute(path, ec).lexically_normal();
  // A path that cannot be made absolute gets the defaults, with no error.
  if (ec) return true;
  // A file, or a path that does not exist, is looked up from its parent folder.
  if (!fs::is_directory(folder, ec)) folder = folder.parent_path();
  // A fresh finder each call, so nothing is kept between calls.
  CheckConfigFinder finder;
  const std::shared_ptr<const CheckConfig> found = finder.InFolder(folder, error);
  if (!found) return false;
  config = *found;
  return true;
}

}  // namespace quornel::engine
