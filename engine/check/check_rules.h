// The rules of `quornel check`: each finds the places in a UTF-16 text that
// will break somewhere (a Shift_JIS export, a JIS-only print shop, a macOS
// file name) and proposes what to write instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filters/plugin_host.h"

namespace quornel::engine {

struct CheckFinding {
  std::size_t begin = 0;  // UTF-16 units of the text: [begin, end)
  std::size_t end = 0;
  std::size_t rule = 0;   // index into CheckRules::Names()
  // What to write instead; none when the rule has nothing to propose (a
  // character the code page has no look-alike for).
  std::optional<std::u16string> replacement;
};

// Every rule name check takes, in the order the help lists them: the short
// names of filters 0-8 (the places the filter would change), then ansi,
// jis-charset and hankaku-kana.
std::vector<std::string> CheckRuleNames();
// cp932, jisx0213-to-0208 and ansi.
std::vector<std::string> DefaultCheckRules();

class CheckRules {
 public:
  // Builds the named rules (each once, in the order given). The mapping
  // filters' rules ask the plug-in once for what each code point becomes;
  // ansi asks the platform for each unit's trip through `codePage` and back.
  // Null with a message on an unknown name or a plug-in that misbehaves.
  static std::unique_ptr<CheckRules> Make(const std::vector<std::string>& names, PluginHost& plugin,
                                          std::uint32_t codePage, std::string& error);
  ~CheckRules();

  [[nodiscard]] const std::vector<std::string>& Names() const { return names_; }

  // Appends every finding in `text`, in text order (by begin, then by rule
  // order). Safe to call from several threads at once.
  void Scan(std::u16string_view text, std::vector<CheckFinding>& out) const;

 private:
  struct PointRule;
  CheckRules() = default;

  std::vector<std::string> names_;
  std::vector<PointRule> pointRules_;
  std::vector<std::uint64_t> anyPoint_;  // a bit per code point that some point rule flags
  std::optional<std::size_t> nfcRule_, nfdRule_;
};

}  // namespace quornel::engine
