#include "engine/guess/guess_weights.h"

#include <array>
#include <memory>

#include "platform/winapi.h"

namespace quornel::engine::guess {
namespace {

namespace pf = quornel::platform;

// A code the decoder refuses: the pair is well-formed, but nothing is
// assigned there (JIS X 0213 fills some of these codes). Not ruled out:
// see guess_readers.h.
constexpr int kUnassigned = -40;

// Row 1 of JIS X 0208: the ideographic space, 、。，．・：？！, 々, ー, …,
// （）and the corner brackets carry most of the punctuation of Japanese
// prose; the rest of the row (signs, units, other brackets) is far rarer.
bool CommonPunctuation(unsigned cell) {
  switch (cell) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10:
    case 25: case 28: case 36: case 42: case 43:
    case 54: case 55: case 56: case 57: case 58: case 59:
      return true;
    default:
      return false;
  }
}

// Rows as Shift_JIS arithmetic numbers them (leads F0-FC go on past 94).
int RowWeight(unsigned row, unsigned cell) {
  if (row == 1) return CommonPunctuation(cell) ? -6 : -10;
  if (row == 2) return -12;                      // ※ → ○ ◆ and the like
  if (row == 3) return -11;                      // full-width digits and letters
  if (row == 4) return -7;                       // hiragana, the commonest of all
  if (row == 5) return -9;                       // katakana
  if (row == 6 || row == 7) return -16;          // Greek, Cyrillic
  if (row == 8) return -15;                      // box drawing
  if (row == 13) return -16;                     // NEC's ① Ⅰ ㍉ ㈱
  if (row >= 16 && row <= 47) return -12;        // level 1 kanji, the common ones
  if (row >= 48 && row <= 84) return -18;        // level 2 kanji, the rare ones
  if (row >= 95 && row <= 114) return -26;       // user-defined (F0-F9)
  return -22;                                    // the IBM extensions (ED-EE, FA-FC)
}

constexpr unsigned LeadIndex(std::uint8_t lead) {
  return lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31u;
}

// Every weight, learnt once from the platform's 932 decoder: each
// Shift_JIS pair, and each BMP character 932 has (0: none).
struct Weights {
  std::array<std::int8_t, 60 * 256> pairs{};
  std::array<std::int8_t, 0x10000> bmp{};
  std::array<std::int8_t, 94 * 94> jis{};  // by row and cell (1-94 each), as pairs has them

  Weights() {
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (lead == 0xA0) lead = 0xE0;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        pf::WCHAR u = 0;
        const bool assigned =
            pf::MultiByteToWideChar(932, pf::MB_ERR_INVALID_CHARS, bytes, 2, &u, 1) == 1;
        const unsigned index = LeadIndex(static_cast<std::uint8_t>(lead));
        const unsigned row = 2 * index + 1 + (trail >= 0x9F ? 1 : 0);
        const unsigned cell = trail >= 0x9F ? trail - 0x9E : trail - 0x3F - (trail >= 0x80 ? 1 : 0);
        const int weight = assigned ? RowWeight(row, cell) : kUnassigned;
        pairs[index * 256 + trail] = static_cast<std::int8_t>(weight);
        // 932 has some characters twice (¬ at 81 CA and in the IBM rows):
        // the character weighs what its commonest form does.
        if (assigned && (bmp[u] == 0 || bmp[u] < weight)) bmp[u] = static_cast<std::int8_t>(weight);
      }
    }
    for (char16_t u = 0xFF61; u <= 0xFF9F; ++u) bmp[u] = kHalfWidthKana;
    for (unsigned row = 1; row <= 94; ++row) {
      for (unsigned cell = 1; cell <= 94; ++cell) {
        const auto lead = static_cast<std::uint8_t>((row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0));
        const auto trail = static_cast<std::uint8_t>(row % 2 == 0 ? cell + 0x9E : cell + 0x3F + (cell >= 64 ? 1 : 0));
        jis[(row - 1) * 94 + cell - 1] = pairs[LeadIndex(lead) * 256 + trail];
      }
    }
  }
};

const Weights& Table() {
  static const std::unique_ptr<const Weights> weights = std::make_unique<const Weights>();
  return *weights;
}

}  // namespace

const WeightTables& Tables() {
  static const WeightTables tables{Table().pairs.data(), Table().jis.data(), Table().bmp.data()};
  return tables;
}

namespace {

// Characters 932 lacks: UTF-8 text carries them, Shift_JIS and EUC-JP
// text cannot. Those a Japanese file in UTF-8 borrows (é, – “ ” •, emoji)
// weigh like symbols; letters of scripts it seldom mixes in weigh less.
int OutsideWeight(char32_t c) {
  if (c < 0xA0) return -26;                                         // C1 controls
  if (c <= 0xFF || (c >= 0x2000 && c <= 0x206F)) return -12;        // Latin-1, dashes, quotes
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return kUnassigned;  // noncharacters
  if (c == 0xFEFF) return -20;                                      // a byte order mark inside text
  if (c <= 0x24F || (c >= 0x2070 && c <= 0x2BFF) || (c >= 0x1F000 && c <= 0x1FAFF)) {
    return -16;                                                     // more Latin, symbols, emoji
  }
  if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) ||
      (c >= 0xAC00 && c <= 0xD7AF)) {
    return -18;                                                     // rare kanji, hangul
  }
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return -26;     // private use
  return -20;                                                       // other scripts
}

}  // namespace

int ShiftJisPairWeight(std::uint8_t lead, std::uint8_t trail) {
  return Table().pairs[LeadIndex(lead) * 256 + trail];
}

int JisWeight(unsigned row, unsigned cell) {
  if (row - 1 < 94 && cell - 1 < 94) return Table().jis[(row - 1) * 94 + cell - 1];
  const auto lead = static_cast<std::uint8_t>((row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0));
  const auto trail = static_cast<std::uint8_t>(row % 2 == 0 ? cell + 0x9E
                                                             : cell + 0x3F + (cell >= 64 ? 1 : 0));
  return ShiftJisPairWeight(lead, trail);
}

int UnicodeWeight(char32_t c) {
  if (c < 0x10000) {
    if (const int weight = Table().bmp[c]; weight != 0) return weight;
  }
  return OutsideWeight(c);
}

}  // namespace quornel::engine::guess
