// Built check rules, kept per (rule list, code page): building them asks
// the plug-in about the code points its filters may change and the code
// page about every BMP unit, a few milliseconds (far more for a plug-in
// that does not say what its filters change), which a language server
// should not pay for every document it scans.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/check/check_rules.h"
#include "engine/filters/plugin_host.h"

namespace quornel::engine {

class RulesCache {
 public:
  explicit RulesCache(PluginHost& plugin) : plugin_(plugin) {}

  // The rules, built on first use; null with the reason (an unknown rule, a
  // code page the platform lacks) when they cannot be built, which is
  // remembered too. Call from one thread only: the plug-in serves one.
  std::shared_ptr<const CheckRules> Get(const std::vector<std::string>& names, std::uint32_t codePage,
                                                std::string& error);

 private:
  struct Built {
    std::shared_ptr<const CheckRules> rules;
    std::string error;
  };
  PluginHost& plugin_;
  std::map<std::pair<std::vector<std::string>, std::uint32_t>, Built> built_;
};

}  // namespace quornel::engine
