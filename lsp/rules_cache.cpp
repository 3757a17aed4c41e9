#include "lsp/rules_cache.h"

namespace quornel::lsp {

std::shared_ptr<const engine::CheckRules> RulesCache::Get(const std::vector<std::string>& names,
                                                          std::uint32_t codePage, std::string& error) {
  auto key = std::make_pair(names, codePage);
  auto found = built_.find(key);
  if (found == built_.end()) {
    Built built;
    built.rules = engine::CheckRules::Make(names, plugin_, codePage, built.error);
    found = built_.emplace(std::move(key), std::move(built)).first;
  }
  error = found->second.error;
  return found->second.rules;
}

}  // namespace quornel::lsp
