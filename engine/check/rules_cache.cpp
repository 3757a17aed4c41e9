#include "engine/check/rules_cache.h"

namespace quornel::engine {

std::shared_ptr<const CheckRules> RulesCache::Get(const std::vector<std::string>& names,
                                                          std::uint32_t codePage, std::string& error) {
  auto key = std::make_pair(names, codePage);
  auto found = built_.find(key);
  if (found == built_.end()) {
    Built built;
    built.rules = CheckRules::Make(names, plugin_, codePage, built.error);
    found = built_.emplace(std::move(key), std::move(built)).first;
  }
  error = found->second.error;
  return found->second.rules;
}

}  // namespace quornel::engine
