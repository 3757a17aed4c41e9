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

// Every rule name check takes, in the order the help lists them: shift_jis,
// the short names of filters 0-8 (the places the filter would change), then
// ansi, jis-charset, hankaku-kana, spacing-marks and mojibake.
std::vector<std::string> CheckRuleNames();
// shift_jis: each character the code page cannot carry as itself, with the
// one look-alike the filters would write for it.
std::vector<std::string> DefaultCheckRules();

// Findings that flag the same characters make one place: the finding that
// proposes the most specific fix speaks for it, the others are named beside
// it. Places come in text order; `findings` must be in Scan's order.
struct FindingPlace {
  std::size_t speaker = 0;           // index into the findings
  std::vector<std::size_t> others;   // the rest of the place, in rule order
  std::size_t begin = 0, end = 0;    // the place's UTF-16 units: all its findings cover
};
std::vector<FindingPlace> GroupByPlace(const std::vector<CheckFinding>& findings,
                                       const std::vector<std::string>& ruleNames);
// How specific a rule's fix is: a lower rank speaks for a place (a rule that
// proposes nothing there ranks after every one that does).
int FixRank(std::string_view rule);

class CheckRules {
 public:
  // How Make learns what the filters and the code page do to each code
  // point.
  enum class Probe {
    // The filters are asked only about the code points their change sets
    // name, where the plug-in has them; the code page's trip of U+10000
    // stands for every supplementary code point where the code page writes
    // them all alike.
    kShortcuts,
    // Every code point is asked about: the reference the shortcuts are held
    // to (the same rules, to the last proposal).
    kEveryCodePoint,
  };

  // Builds the named rules (each once, in the order given). The mapping
  // filters' rules ask the plug-in once for what each code point becomes;
  // ansi asks the platform for each code point's trip through `codePage`
  // and back; shift_jis asks both.
  // Null with a message on an unknown name or a plug-in that misbehaves.
  static std::unique_ptr<CheckRules> Make(const std::vector<std::string>& names, PluginHost& plugin,
                                          std::uint32_t codePage, std::string& error,
                                          Probe probe = Probe::kShortcuts);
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
  std::optional<std::size_t> spacingMarksRule_;
  std::optional<std::size_t> mojibakeRule_;
};

}  // namespace quornel::engine
