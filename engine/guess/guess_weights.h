// How much a character looks like Japanese text, for the encoding guess: a
// weight in bits, roughly the log2 of how often the character turns up in
// Japanese prose (hiragana near -7, common kanji near -12, half-width
// katakana and rare kanji lower, codes nothing is assigned to far lower).
// Each candidate reading of the same bytes adds up the weights of the
// characters it makes, so the sums compare like log-likelihoods: the
// higher sum is the likelier reading. ASCII weighs nothing, as every
// candidate reads it alike.
//
// What is assigned is what the host's decoders take: code page 932 and
// the EUC-JP and ISO-2022-JP decoders built on it, read through the
// platform's MultiByteToWideChar.
#pragma once

#include <cstdint>

namespace quornel::engine::guess {

// Half-width katakana (Shift_JIS A1-DF, EUC-JP 8E xx, ISO-2022-JP ESC ( I):
// rarer than a common kanji in the text of this century. They come in
// words, though: after one, the next is no surprise, while a sound mark
// (ﾞ ﾟ) that follows no kana is.
inline constexpr int kHalfWidthKana = -14;
inline constexpr int kHalfWidthKanaNext = -8;
inline constexpr int kLoneSoundMark = -20;
// JIS X 0212 behind EUC-JP's SS3 (8F xx xx): rare kanji and accented
// letters that few files carry.
inline constexpr int kJisX0212 = -20;

// KanaRun weighs half-width katakana by where they stand: each reader keeps
// one and breaks it at every other character.
class KanaRun {
 public:
  // `index` 0-62: the unit U+FF61 + index (Shift_JIS A1-DF less A1).
  int Weigh(unsigned index) {
    const int weight = in_ ? kHalfWidthKanaNext : index >= 0x3D ? kLoneSoundMark : kHalfWidthKana;
    in_ = true;
    return weight;
  }
  void Break() { in_ = false; }

 private:
  bool in_ = false;
};

// The weights as tables, for the readers' loops; made once, on first use.
struct WeightTables {
  const std::int8_t* pairs;  // by PairIndex(lead, trail)
  const std::int8_t* jis;    // by (row - 1) * 94 + cell - 1, rows and cells 1-94
  const std::int8_t* bmp;    // by unit: what the character weighs, 0 where 932 lacks it
};
[[nodiscard]] const WeightTables& Tables();

// Where a Shift_JIS pair's weight lies in WeightTables::pairs; `lead` 81-9F
// or E0-FC.
[[nodiscard]] constexpr unsigned PairIndex(std::uint8_t lead, std::uint8_t trail) {
  return (lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31u) * 256u + trail;
}

// The weight of a Shift_JIS pair as 932 reads it; `lead` 81-9F or E0-FC,
// `trail` 40-7E or 80-FC.
[[nodiscard]] int ShiftJisPairWeight(std::uint8_t lead, std::uint8_t trail);

// The weight of JIS X 0208 row and cell (1-94 each), as EUC-JP and
// ISO-2022-JP read them through 932.
[[nodiscard]] int JisWeight(unsigned row, unsigned cell);

// The weight of a character read from UTF-8 (not ASCII): a character 932
// has weighs what its Shift_JIS form does; others by what they are.
[[nodiscard]] int UnicodeWeight(char32_t c);

}  // namespace quornel::engine::guess
