// Columns a text takes in an East Asian fixed-pitch layout, and the longest
// start of a text that fits a number of columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quornel::engine {

// Two columns for a full-width or ambiguous character, one for any other
// (as TuStringWidth counts with ambiguous characters full).
[[nodiscard]] std::int64_t Columns(std::u16string_view text);

// The units of the longest start of `text` that takes at most `columns`,
// never cutting a combining character sequence (a base and its marks, a
// pair) in two.
[[nodiscard]] std::size_t FittingPrefix(std::u16string_view text, std::int64_t columns);

}  // namespace quornel::engine
