// The Japanese model's tables, written by gen_japanese_model.py into
// japanese_model_table.cpp. Costs are -log2 of a probability in quarter
// bits. kChars is in ascending order; kCharCost[i] is what kChars[i]
// costs alone, kBackoffCost[i] what a pair beginning with it costs over
// the cost of its second character when the pair is not in kPairs.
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
extern const std::uint8_t kBackoffCost[];
extern const std::uint32_t kPairs[];
extern const std::uint8_t kPairCost[];

}  // namespace quornel::tables::japanese_model
