// Shift_JIS and JIS X 0208 are the same 94 × 94 grid of rows and cells laid
// out differently: Shift_JIS folds two JIS rows into one lead byte. Windows
// reaches EUC-JP (51932) and ISO-2022-JP (50220-50222) through its 932 table
// this way, so they map exactly as 932 does (JIS 21 41 is U+FF5E, as 81 60 is,
// and the NEC rows come along); EUC is then JIS with the high bits set.
#pragma once

#include <cstdint>

namespace quornel::platform::detail {

// A JIS X 0208 code: the row byte and the cell byte, each 21-7E for the 94
// standard rows. Shift_JIS reaches further (rows 95-120: the user-defined
// area F0-F9 and the IBM extensions FA-FC), which no JIS form can carry.
struct JisCode {
  std::uint8_t row;
  std::uint8_t cell;
  [[nodiscard]] constexpr bool InStandardRows() const {
    return row >= 0x21 && row <= 0x7E && cell >= 0x21 && cell <= 0x7E;
  }
};

[[nodiscard]] constexpr bool IsSjisTrail(std::uint8_t b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// SjisToJis maps a lead byte 81-9F or E0-FC with a trail byte (IsSjisTrail).
[[nodiscard]] constexpr JisCode SjisToJis(std::uint8_t lead, std::uint8_t trail) {
  int row = (lead < 0xA0 ? lead - 0x81 : lead - 0xC1) * 2 + 0x21;
  int cell;
  if (trail >= 0x9F) {
    ++row;
    cell = trail - 0x7E;
  } else {
    cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell)};
}

// JisToSjis is the inverse for the standard rows; returns lead << 8 | trail.
[[nodiscard]] constexpr std::uint16_t JisToSjis(JisCode jis) {
  const int lead = ((jis.row - 0x21) >> 1) + (jis.row <= 0x5E ? 0x81 : 0xC1);
  const int trail = (jis.row & 1) ? jis.cell + (jis.cell <= 0x5F ? 0x1F : 0x20) : jis.cell + 0x7E;
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

static_assert(JisToSjis({0x21, 0x41}) == 0x8160);
static_assert(SjisToJis(0x81, 0x60).row == 0x21 && SjisToJis(0x81, 0x60).cell == 0x41);
static_assert(SjisToJis(0xE0, 0x40).row == 0x5F && JisToSjis({0x5F, 0x21}) == 0xE040);
static_assert(SjisToJis(0xED, 0x40).row == 0x79);  // NEC-selected IBM extensions: row 89
static_assert(!SjisToJis(0xFA, 0x40).InStandardRows());

// Jis932 holds, for each UTF-16 unit, the JIS code through which 932 carries
// it (0 when none): the code of 932's own encoding when that lies in the
// standard rows, otherwise the first standard-row pair that decodes to the
// unit. The second rule keeps the IBM extension kanji, which 932 writes as
// FA-FC, on their NEC-selected twins in rows 89-92 (ED/EE), and the
// small Roman numerals on row 92. Best-fit entries of 932 carry over.
struct Jis932 {
  std::uint16_t code[0x10000];  // row << 8 | cell
};
[[nodiscard]] const Jis932& JisFor932();

}  // namespace quornel::platform::detail
