// The UTF-16 loops of the host's decoder and encoder, a block of units at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quornel::engine::detail {

// UTF-16 units from bytes in either order, a block of 64 at a time, into
// `dst`; stops before the first block that holds U+0000 or a surrogate out
// of its pair, which the caller takes a unit at a time. Pairs pass, also
// across blocks: each unit is checked against the one before it, and a run
// never ends between the halves of a pair (it gives the first half back).
// Returns the units copied. The unit before the first is no first half: the
// caller holds none when it calls.
inline constexpr std::size_t kUnitBlock = 64;
std::size_t ReadUnitRuns(const std::uint8_t* bytes, std::size_t units, bool bigEndian, char16_t* dst);

// The bytes of `text` in the order asked for, two a unit.
void WriteUnits(std::u16string_view text, bool bigEndian, std::uint8_t* dst);

// Whether `text` holds a surrogate, 16 units a test where SSE2 is there.
bool HasSurrogate(std::u16string_view text);

}  // namespace quornel::engine::detail
