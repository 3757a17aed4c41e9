// What the look-alike filters write for a character: the candidates a
// code page that lacks it may have instead, in the order they are tried:
// the JIS X 0208 look-alike (filter 2, jisx0208: ～ U+FF5E → 〜 U+301C), the
// CP932 look-alike (filter 0, cp932: — U+2014 → ― U+2015) and the JIS X 0208
// kanji for a JIS X 0213 one (filter 4, jisx0213-to-0208: 剝 → 剥).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/filters/plugin_host.h"

namespace quornel::engine {

class Lookalikes {
 public:
  explicit Lookalikes(PluginHost& plugin) : plugin_(plugin) {}

  // The filters' results for `character` (one code point) that differ from
  // it, in that order, without repeats; asked of the plug-in once per
  // character. Safe to call from several threads (the plug-in is called
  // by one at a time).
  [[nodiscard]] std::vector<std::u16string> For(std::u16string_view character);

  // The filters, in the order tried.
  static constexpr int kFilters[] = {2, 0, 4};

 private:
  PluginHost& plugin_;
  std::mutex mutex_;
  std::unordered_map<std::u16string, std::vector<std::u16string>> known_;
};

}  // namespace quornel::engine
