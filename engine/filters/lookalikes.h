// What the look-alike filters write for a character: the candidates a
// code page that lacks it may have instead. Which filters, in which order,
// depends on the side the text goes to:
// - toward CP932 and Windows' code pages (their JIS X 0208 is Microsoft's
//   mapping): the Windows form (filter 2, jisx0208: 〜 U+301C → ～ U+FF5E),
//   the CP932 look-alike (filter 0, cp932: — U+2014 → ― U+2015), the JIS X
//   0208 kanji for a JIS X 0213 one (filter 4, jisx0213-to-0208: 剝 → 剥);
// - toward JIS X 0208 as the standard maps it (Python's shift_jis, euc_jp,
//   iso2022_jp): the standard form (filter 3, jisx0208-reverse: ～ U+FF5E →
//   〜 U+301C), then filters 0 and 4 as above.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/filters/plugin_host.h"

namespace quornel::engine {

class Lookalikes {
 public:
  static constexpr int kTowardCp932[] = {2, 0, 4};
  static constexpr int kTowardJis[] = {3, 0, 4};

  explicit Lookalikes(PluginHost& plugin) : plugin_(plugin) {}

  // The results of `filters` for `character` (one code point) that differ
  // from it, in that order, without repeats; each filter is asked once per
  // character. The caller holds the plug-in: one thread at a time.
  [[nodiscard]] std::vector<std::u16string> For(std::u16string_view character, std::span<const int> filters);

 private:
  PluginHost& plugin_;
  std::unordered_map<std::u16string, std::array<std::optional<std::u16string>, kFilterCount>> known_;
};

}  // namespace quornel::engine
