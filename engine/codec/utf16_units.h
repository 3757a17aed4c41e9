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

// The index, at or after `from`, of the first surrogate of `units` that no
// encoding can write: one that is not half of a pair, or with `pairsJoin`
// false any surrogate (text whose characters are code points, where two
// surrogates side by side are still two). npos when there is none.
inline std::size_t FindLoneSurrogate(std::u16string_view units, std::size_t from, bool pairsJoin) {
  for (std::size_t i = from; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u < 0xD800 || u > 0xDFFF) continue;
    if (pairsJoin && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    return i;
  }
  return std::u16string_view::npos;
}

// Calls `piece(start, view)` for the stretches of `units` between the
// surrogates FindLoneSurrogate finds and for each of those alone, in order,
// so that an encoder takes each stretch whole and a lone surrogate by
// itself; stops at the first call that returns false and returns false.
// An empty text has no piece.
template <class Piece>
bool ForEachPieceBetweenLoneSurrogates(std::u16string_view units, bool pairsJoin, Piece piece) {
  std::size_t start = 0;
  for (std::size_t lone = FindLoneSurrogate(units, 0, pairsJoin); lone != std::u16string_view::npos;
       lone = FindLoneSurrogate(units, lone + 1, pairsJoin)) {
    if (lone > start && !piece(start, units.substr(start, lone - start))) return false;
    if (!piece(lone, units.substr(lone, 1))) return false;
    start = lone + 1;
  }
  return start >= units.size() || piece(start, units.substr(start));
}

}  // namespace quornel::engine::detail
