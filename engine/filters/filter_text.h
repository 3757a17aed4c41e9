// A whole text through one filter, for a front end that holds the text in
// memory: cut where no filter looks across (as a run cuts a file), each
// piece zero-terminated for the protocol, the results joined.
//
// NFC and NFD leave most text as it is, and what they do to a stretch
// between two normalization boundaries depends on that stretch alone. So
// for them the text is screened, a unit at a time against a table of what
// the form may change (its quick check is not YES, or it is a combining
// mark): what passes is copied as it is, and only the stretches around a
// hit go to the plug-in; a short stretch's result is remembered, so text
// full of the same few (か + U+3099) asks the plug-in once for each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/filters/plugin_host.h"

namespace quornel::engine {

// The filter `name` stands for: its index (0-9) or its short name.
[[nodiscard]] std::optional<int> FindFilter(std::string_view name);

class TextFilter {
 public:
  explicit TextFilter(PluginHost& plugin);
  ~TextFilter();

  // Appends what filter `filter` (0-8) makes of `text` to `out`, or sets
  // `unchanged` and leaves `out` alone when the filter changes nothing.
  // U+0000, which would end a piece early, is no character any filter
  // changes or looks across: the pieces between go through and it stays.
  // False with `error` when the plug-in says a piece failed (it handed it
  // back unfiltered). The caller holds the plug-in: one thread at a time.
  [[nodiscard]] bool Filter(int filter, std::u16string_view text, std::u16string& out, bool& unchanged,
                            std::string& error);

  // Whether filter `filter` leaves every text alone whose characters all
  // lie below `limit` (NFC: below U+0300, NFD: below U+00C0); false where
  // that is not known.
  [[nodiscard]] static bool LeavesAllBelow(int filter, char32_t limit);

  // Where `text` may be cut so that filter `filter` (NFC or NFD) makes of
  // the two parts what it makes of the whole: before the last unit (not
  // the first) that the form leaves as it is and that nothing before it
  // reaches across. 0 where there is none, or for the other filters. A
  // front end that hands a long text over in pieces cuts there and carries
  // the rest into the next piece.
  [[nodiscard]] static std::size_t LastCut(int filter, std::u16string_view text);

  // The first unit at or after `from` that filter `filter` (NFC or NFD) may
  // change or that something before it may reach across, or text.size(): a
  // supplementary character or a unit whose quick check is not YES or that
  // starts with a combining mark. text.size() for the other filters.
  [[nodiscard]] static std::size_t NextHit(int filter, std::u16string_view text, std::size_t from);

 private:
  bool Plain(int filter, std::u16string_view text, std::u16string& out, std::string& error);
  bool Screened(int filter, std::u16string_view text, std::u16string& out, bool& unchanged,
                std::string& error);
  bool Stretch(int filter, std::u16string_view stretch, std::u16string& written, std::string& error);

  PluginHost& plugin_;
  std::unordered_map<std::u16string, std::u16string> memo_[2];  // NFC, NFD
  // A unit alone: the index of its result in singles_, or -1.
  std::vector<std::int32_t> single_[2];
  std::vector<std::u16string> singles_;
  std::u16string piece_;    // a stretch, zero-terminated for the plug-in
  std::u16string written_;  // what the filter wrote for it
};

// The same with a filter of its own for the call: appends the result to
// `out` whether or not it changed.
[[nodiscard]] bool FilterText(PluginHost& plugin, int filter, std::u16string_view text,
                              std::u16string& out, std::string& error);

}  // namespace quornel::engine
