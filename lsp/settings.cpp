#include "lsp/settings.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/check/check_rules.h"

namespace quornel::lsp {

using nlohmann::json;

ClientSettings ParseClientSettings(const json& value, std::string& error) {
  ClientSettings settings;
  error.clear();
  if (value.is_null()) return settings;
  if (!value.is_object()) {
    error = "the settings must be an object";
    return settings;
  }
  const auto bad = [&error](const std::string& what) { error += (error.empty() ? "" : "; ") + what; };
  if (const auto rules = value.find("rules"); rules != value.end() && !rules->is_null()) {
    bool strings = rules->is_array();
    if (strings) {
      for (const json& rule : *rules) strings = strings && rule.is_string();
    }
    if (strings) {
      settings.rules = rules->get<std::vector<std::string>>();
    } else {
      bad("'rules' must be a list of rule names");
    }
  }
  if (const auto codePage = value.find("codepage"); codePage != value.end() && !codePage->is_null()) {
    if (codePage->is_number_unsigned() && codePage->get<std::uint64_t>() > 0 &&
        codePage->get<std::uint64_t>() <= 65535) {
      settings.codePage = codePage->get<std::uint32_t>();
    } else {
      bad("'codepage' must be a code page number such as 932");
    }
  }
  if (const auto severity = value.find("severity"); severity != value.end() && !severity->is_null()) {
    if (severity->is_string()) settings.severity = engine::ParseCheckSeverity(severity->get<std::string>());
    if (!settings.severity) bad("'severity' must be one of error, warning, information, hint");
  }
  return settings;
}

DocumentSettings ResolveSettings(const ServerOptions& options, const ClientSettings& client,
                                 const std::optional<std::filesystem::path>& path) {
  DocumentSettings settings;
  settings.rules = client.rules.value_or(engine::DefaultCheckRules());
  settings.codePage = client.codePage.value_or(options.codePage);
  settings.severity = client.severity.value_or(engine::CheckSeverity::Warning);
  if (path) {
    engine::CheckConfig config;
    std::string error;
    if (!engine::FindCheckConfig(*path, config, error)) {
      settings.error = error;
      return settings;
    }
    settings.configFile = config.file;
    if (!config.file.empty()) {
      if (std::optional<std::vector<std::string>> rules = config.RulesFor(*path)) settings.rules = std::move(*rules);
      if (config.codePage) settings.codePage = *config.codePage;
      if (config.severity) settings.severity = *config.severity;
      settings.excluded = config.Excludes(*path);
    }
  }
  if (options.codePageChosen) settings.codePage = options.codePage;
  return settings;
}

}  // namespace quornel::lsp
