// A whole text through one filter, for a front end that holds the text in
// memory: cut where no filter looks across (as a run cuts a file), each
// piece zero-terminated for the protocol, the results joined.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/filters/plugin_host.h"

namespace quornel::engine {

// The filter `name` stands for: its index (0-9) or its short name.
[[nodiscard]] std::optional<int> FindFilter(std::string_view name);

// Appends what filter `filter` (0-8) makes of `text` to `out`. U+0000,
// which would end a piece early, is no character any filter changes or
// looks across: the pieces between go through and it stays. False with
// `error` when the plug-in says a piece failed (it handed it back
// unfiltered); `out` then holds what came before.
[[nodiscard]] bool FilterText(PluginHost& plugin, int filter, std::u16string_view text,
                              std::u16string& out, std::string& error);

}  // namespace quornel::engine
