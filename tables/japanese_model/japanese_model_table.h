// The Japanese model's tables, written by gen_japanese_model.py into
// japanese_model_table.cpp. Costs are -log2 of a probability in quarter
// bits. kChars is in ascending order; kCharCost[i] is what kChars[i]
// costs alone and kCostInKind[i] what it costs among the characters of its
// kind (gen_japanese_model.py's KINDS); kKindCost what a kind costs after
// a kind; kBackoffCost[i] what a pair beginning with kChars[i] costs, when
// the pair is not in kPairs, over the kind of its second character after
// the kind of the first and that character within its kind.
// kPairs holds (first index << 16 | second index) in ascending order, and
// kPairCost the cost of the second character after the first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quornel::tables::japanese_model {

extern const std::size_t kCharCount;
extern const std::size_t kPairCount;
extern const char32_t kChars[];
extern const std::uint8_t kCharCost[];
extern const std::uint8_t kCostInKind[];
extern const std::size_t kKindCount;
extern const std::uint8_t kKindCost[];
extern const std::uint8_t kBackoffCost[];
extern const std::uint32_t kPairs[];
extern const std::uint8_t kPairCost[];

}  // namespace quornel::tables::japanese_model
