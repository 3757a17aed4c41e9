// What decides how a document is checked. From the weakest to the
// strongest: the defaults (DefaultCheckRules(), warnings, the server's code
// page), what the client sends (initializationOptions, then each
// workspace/didChangeConfiguration), and the `.quornel.toml` found upward
// from the document: the project's file is what every editor and CI run of
// the project share, so it wins over one editor's settings. A code page
// given on the command line wins over all of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/check/check_config.h"
#include "lsp/language_server.h"

namespace quornel::lsp {

// The client's settings: {"rules": [...], "codepage": 932, "severity": "warning"}.
struct ClientSettings {
  std::optional<std::vector<std::string>> rules;
  std::optional<std::uint32_t> codePage;
  std::optional<engine::CheckSeverity> severity;
};

// Reads the keys it knows from `value` (an object; null reads as none) and
// passes over the others. A key of the wrong type is left unset and named
// in `error`, so one mistake costs that setting only.
ClientSettings ParseClientSettings(const nlohmann::json& value, std::string& error);

// How one document is checked.
struct DocumentSettings {
  std::vector<std::string> rules;
  std::uint32_t codePage = 932;
  engine::CheckSeverity severity = engine::CheckSeverity::Warning;
  bool excluded = false;      // the configuration's `exclude` names the file: nothing to report
  std::string error;          // a configuration that does not parse: nothing checked
  std::filesystem::path configFile;  // the configuration read, if any
};

// The settings for the document at `path` (none: not a file, so no
// configuration applies).
DocumentSettings ResolveSettings(const ServerOptions& options, const ClientSettings& client,
                                 const std::optional<std::filesystem::path>& path);

}  // namespace quornel::lsp
