#include "engine/repair/japanese_model.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "tables/japanese_model/japanese_model_table.h"

namespace quornel::engine::repair {
namespace {

namespace table = quornel::tables::japanese_model;

// U+FF61-FF9F as full-width: punctuation and katakana (JIS X 0201 order).
constexpr char16_t kFullWidth[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// What a half-width form costs over its full-width one: such text is
// rarer than the same words in full width, but no stranger.
constexpr int kHalfWidthExtra = 2 * kQuarterBits;
// A sound mark after a half-width kana costs this and changes nothing else.
constexpr int kSoundMarkCost = 3 * kQuarterBits;

bool IsHalfWidthKana(char32_t c) { return c >= 0xFF61 && c <= 0xFF9F; }

// The kinds of gen_japanese_model.py's KINDS, in its order.
unsigned KindOf(char32_t o) {
  const auto in = [o](char32_t first, char32_t last) { return o >= first && o <= last; };
  if (o == 0x20 || o == 0x3000) return 0;                                  // space
  if (in(0x30, 0x39)) return 1;                                            // digit
  if (in(0x41, 0x5A) || in(0x61, 0x7A)) return 2;                          // ASCII letter
  if (o < 0x80) return 3;                                                  // ASCII other
  if (in(0xC0, 0x24F) && o != 0xD7 && o != 0xF7) return 4;                 // Latin
  if (in(0x80, 0xBF) || o == 0xD7 || o == 0xF7) return 5;                  // Latin-1 sign
  if (in(0x370, 0x3FF)) return 6;                                          // Greek
  if (in(0x400, 0x52F)) return 7;                                          // Cyrillic
  if (in(0x2000, 0x206F)) return 8;                                        // punctuation
  if (in(0x2070, 0x2BFF)) return 9;                                        // symbol
  if (in(0x3001, 0x303F) || in(0xFF01, 0xFF0F) || in(0xFF1A, 0xFF20) || in(0xFF3B, 0xFF40) ||
      in(0xFF5B, 0xFF65)) {
    return 10;                                                             // CJK punctuation
  }
  if (in(0x3041, 0x309F)) return 11;                                       // hiragana
  if (in(0x30A0, 0x30FF) || in(0x31F0, 0x31FF) || in(0xFF66, 0xFF9F)) return 12;  // katakana
  if (in(0x3400, 0x4DBF) || in(0x4E00, 0x9FFF) || in(0xF900, 0xFAFF) || in(0x20000, 0x3FFFF)) {
    return 13;                                                             // kanji
  }
  if (in(0xAC00, 0xD7AF) || in(0x1100, 0x11FF) || in(0x3130, 0x318F)) return 14;  // hangul
  if (in(0xFF10, 0xFF19) || in(0xFF21, 0xFF3A) || in(0xFF41, 0xFF5A)) return 15;  // full-width
  return 16;                                                               // other
}

// What an unseen character costs among its kind, over what its kind costs
// after the one before: its cost alone less what a kind usually costs.
constexpr int kUnseenInKindRebate = 6 * kQuarterBits;

}  // namespace

bool IsLetter(char32_t c) {
  switch (KindOf(c)) {
    case 2: case 4: case 6: case 7: case 11: case 12: case 13: case 14: case 15:
      return true;
    default:
      return false;
  }
}

char32_t FoldWidth(char32_t c) { return IsHalfWidthKana(c) ? kFullWidth[c - 0xFF61] : c; }

const JapaneseModel& JapaneseModel::Get() {
  static const std::unique_ptr<const JapaneseModel> model(new JapaneseModel());
  return *model;
}

JapaneseModel::JapaneseModel() {
  static std::array<std::uint16_t, 0x10000> index{};
  for (std::size_t i = 0; i < table::kCharCount; ++i) {
    if (table::kChars[i] < 0x10000) index[table::kChars[i]] = static_cast<std::uint16_t>(i + 1);
  }
  bmp_ = index.data();
  static std::vector<std::uint32_t> starts(table::kCharCount + 1, 0);
  for (std::size_t k = 0; k < table::kPairCount; ++k) ++starts[(table::kPairs[k] >> 16) + 1];
  for (std::size_t a = 1; a < starts.size(); ++a) starts[a] += starts[a - 1];
  pairStart_ = starts.data();
}

int JapaneseModel::Index(char32_t c) const {
  if (c < 0x10000) return static_cast<int>(bmp_[c]) - 1;
  const char32_t* end = table::kChars + table::kCharCount;
  const char32_t* found = std::lower_bound(table::kChars, end, c);
  return found != end && *found == c ? static_cast<int>(found - table::kChars) : -1;
}

// Characters the model has not seen, by kind. The learnt costs run from
// about 4 bits (の) to 21 (a character seen twice); an unseen one costs
// more than a seen one of its kind.
int JapaneseModel::UnseenCost(char32_t c) {
  int bits = 24;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) bits = 30;             // controls, C1 controls
  else if (c < 0x7F) bits = 18;                                    // ASCII
  else if (c < 0x250) bits = 19;                                   // Latin letters and signs
  else if (c >= 0x370 && c < 0x530) bits = 20;                     // Greek, Cyrillic
  else if (c >= 0x2000 && c < 0x2C00) bits = 20;                   // punctuation, symbols, boxes
  else if (c >= 0x3040 && c < 0x3100) bits = 19;                   // kana
  else if (c >= 0x4E00 && c < 0xA000) bits = 22;                   // kanji
  else if (c >= 0x3400 && c < 0x4DC0) bits = 26;                   // rare kanji
  else if (c >= 0xFF01 && c < 0xFF61) bits = 20;                   // full-width forms
  else if (c >= 0xAC00 && c < 0xD7A4) bits = 24;                   // hangul
  else if ((c >= 0xE000 && c < 0xF900) || c >= 0xF0000) bits = 30;  // private use
  else if (c == 0xFFFD || (c >= 0xFDD0 && c < 0xFDF0) || (c & 0xFFFE) == 0xFFFE) bits = 30;
  else if (c >= 0x1F000 && c < 0x1FB00) bits = 20;                 // emoji
  return bits * kQuarterBits;
}

char32_t JapaneseModel::Context(char32_t previous, char32_t c) {
  return (c == 0xFF9E || c == 0xFF9F) && IsHalfWidthKana(previous) ? previous : c;
}

int JapaneseModel::Cost(char32_t previous, char32_t c) const {
  // The search asks for the same pairs again and again (every path that
  // keeps a character, every step): the last answers, a slot per pair.
  struct Slot {
    std::uint64_t key = ~std::uint64_t{0};
    int cost = 0;
  };
  thread_local std::array<Slot, 4096> cache;
  const std::uint64_t key = std::uint64_t{previous} << 32 | c;
  Slot& slot = cache[(key * 0x9E3779B97F4A7C15ull) >> 52];
  if (slot.key != key) slot = {key, PairCost(previous, c)};
  return slot.cost;
}

int JapaneseModel::PairCost(char32_t previous, char32_t c) const {
  if ((c == 0xFF9E || c == 0xFF9F) && IsHalfWidthKana(previous)) return kSoundMarkCost;
  const char32_t folded = FoldWidth(c);
  const int extra = folded != c ? kHalfWidthExtra : 0;
  const int b = Index(folded);
  if (previous == 0) return (b < 0 ? UnseenCost(folded) : table::kCharCost[b]) + extra;
  const char32_t before = FoldWidth(previous);
  const int a = Index(before);
  if (a >= 0 && b >= 0) {
    const std::uint32_t key = (static_cast<std::uint32_t>(a) << 16) | static_cast<std::uint32_t>(b);
    const std::uint32_t* end = table::kPairs + pairStart_[a + 1];
    const std::uint32_t* found = std::lower_bound(table::kPairs + pairStart_[a], end, key);
    if (found != end && *found == key) return table::kPairCost[found - table::kPairs] + extra;
  }
  // A pair not learnt: the first character's back-off, the kind of the
  // second after the kind of the first, and the second among its kind.
  const int kinds = table::kKindCost[KindOf(before) * table::kKindCount + KindOf(folded)];
  const int within = b >= 0 ? table::kCostInKind[b] : std::max(UnseenCost(folded) - kUnseenInKindRebate, kQuarterBits);
  return (a >= 0 ? table::kBackoffCost[a] : 0) + kinds + within + extra;
}

}  // namespace quornel::engine::repair
