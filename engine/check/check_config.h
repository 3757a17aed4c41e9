// The configuration file of `quornel check` and the language server,
// `.quornel.toml`, found upward from each checked file as linters find
// theirs:
//
//   rules = ["shift_jis", "nfc"]        # the rules (default: DefaultCheckRules())
//   codepage = 932                      # the code page of shift_jis and ansi
//   severity = "warning"                # what an editor shows: error, warning,
//                                       # information or hint
//   exclude = ["vendor/**", "*.min.js"] # paths left out of folder walks
//   [paths."docs/**"]                   # rules of their own for these paths
//   rules = ["nfc", "jis-charset"]
//
// Globs are matched against the path relative to the file's folder, with `/`
// between names: `*` and `?` stay within a name, `**` spans folders, `[...]`
// is a set of characters; a glob without `/` matches a name at any depth.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quornel::engine {

enum class CheckSeverity { Error, Warning, Information, Hint };

// "error", "warning", "information" (or "info"), "hint".
std::optional<CheckSeverity> ParseCheckSeverity(std::string_view name);

struct CheckConfig {
  std::filesystem::path file;       // the file it was read from (empty: none)
  std::filesystem::path directory;  // its folder: globs are relative to it
  std::optional<std::vector<std::string>> rules;
  std::optional<std::uint32_t> codePage;
  std::optional<CheckSeverity> severity;
  std::vector<std::string> exclude;
  struct PathRules {
    std::string glob;
    std::vector<std::string> rules;
  };
  std::vector<PathRules> paths;  // in file order; the first glob that matches wins

  // The rules for `path` (a file under `directory`, absolute or relative to
  // the current folder): its [paths] table's, else `rules`, else none (the
  // caller's default).
  [[nodiscard]] std::optional<std::vector<std::string>> RulesFor(const std::filesystem::path& path) const;
  // Whether `path` matches a glob of `exclude`; a folder also where a glob
  // takes all that is in it ("vendor/**").
  [[nodiscard]] bool Excludes(const std::filesystem::path& path, bool folder = false) const;
};

// Parses a configuration's text. False with "FILE:LINE: message" on a TOML
// syntax error, an unknown key, a value of the wrong type, an unknown rule
// name (checked against CheckRuleNames()) or a bad code page or severity.
bool ParseCheckConfig(std::string_view text, const std::filesystem::path& file, CheckConfig& config,
                      std::string& error);

// Reads and parses `file`.
bool LoadCheckConfig(const std::filesystem::path& file, CheckConfig& config, std::string& error);

// The nearest `.quornel.toml` in the folder of `path` (a file; or the folder
// itself when `path` is one) or any folder above it, parsed; none when there
// is none (config.file stays empty). False on a configuration that does not
// parse.
bool FindCheckConfig(const std::filesystem::path& path, CheckConfig& config, std::string& error);

// The configurations of many files, each folder looked at once: what
// FindCheckConfig gives, kept for a run over a tree.
class CheckConfigFinder {
 public:
  // The nearest `.quornel.toml` at or above `folder` (absolute and
  // normal), parsed; an empty configuration when there is none; null with
  // `error` when the one found does not parse.
  std::shared_ptr<const CheckConfig> InFolder(const std::filesystem::path& folder, std::string& error);

 private:
  struct Found {
    std::shared_ptr<const CheckConfig> config;
    std::string error;
  };
  std::unordered_map<std::string, Found> byFolder_;
};

// Whether the relative path `path` ('/'-separated) matches `glob`.
bool GlobMatches(std::string_view glob, std::string_view path);

}  // namespace quornel::engine
