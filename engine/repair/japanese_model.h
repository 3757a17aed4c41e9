// How Japanese a text reads: the cost, in quarter bits, of each character
// after the one before it, from a character bigram model learnt from
// Japanese text (tables/japanese_model). A lower total is a likelier text,
// so two readings of the same stretch compare by their totals.
//
// Characters the model never saw cost what their kind usually does: kana
// and common kanji little more than a rare seen one, C1 controls, private
// use and unassigned codes far more. Half-width katakana read as the
// full-width katakana they stand for, plus a little, and a half-width
// sound mark (ﾞ ﾟ) leaves the character before it as the context.
#pragma once

#include <cstdint>

namespace quornel::engine::repair {

inline constexpr int kQuarterBits = 4;

class JapaneseModel {
 public:
  // The model's one instance, made on first use.
  static const JapaneseModel& Get();

  // What `c` costs after `previous` (0: at the start of a text, where it
  // costs what it does alone).
  [[nodiscard]] int Cost(char32_t previous, char32_t c) const;
  // The character that stands as context after `c` when `c` followed
  // `previous` (a sound mark leaves `previous`).
  [[nodiscard]] static char32_t Context(char32_t previous, char32_t c);

 private:
  [[nodiscard]] int PairCost(char32_t previous, char32_t c) const;
  JapaneseModel();
  [[nodiscard]] int Index(char32_t c) const;  // -1 when the model has no entry
  [[nodiscard]] static int UnseenCost(char32_t c);

  // Index + 1 of each BMP character (0: none).
  std::uint16_t* bmp_ = nullptr;
  // Where the pairs beginning with each character begin in the table's
  // pairs (kCharCount + 1 entries): a pair is looked for among those only.
  std::uint32_t* pairStart_ = nullptr;
};

// Half-width katakana as full-width, the sound marks as ゛ ゜; others as
// they are.
[[nodiscard]] char32_t FoldWidth(char32_t c);

// Whether `c` is a letter of some script (Latin, Greek, Cyrillic, kana,
// kanji, hangul, full-width Latin) rather than a digit, a space, a sign,
// punctuation or a line of a box.
[[nodiscard]] bool IsLetter(char32_t c);

}  // namespace quornel::engine::repair
