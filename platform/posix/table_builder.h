// TableBuilder holds the storage of a byte table built at run time and hands
// out a CodePageTable over it. Every byte, pair and unit starts unmapped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tables/codepages/codepage_table.h"

namespace quornel::platform::detail {

class TableBuilder {
 public:
  TableBuilder(unsigned codePage, std::uint8_t maxCharSize, char16_t unicodeDefault) {
    single_.fill(codepages::kUnmapped);
    leadRow_.fill(0);
    for (unsigned i = 0; i < 256; ++i) encodeIndex_[i] = static_cast<std::uint16_t>(i);
    encode_.assign(0x10000, codepages::kUnmapped);
    table_.codePage = static_cast<std::uint16_t>(codePage);
    table_.maxCharSize = maxCharSize;
    table_.defaultChar = 0x3F;
    table_.unicodeDefault = unicodeDefault;
  }

  // MakeLead turns `first`..`last` into lead bytes, each with a row of
  // unmapped trail bytes, and records the range for GetCPInfo.
  void MakeLead(std::uint8_t first, std::uint8_t last) {
    for (unsigned b = first; b <= last; ++b) {
      pairs_.resize(pairs_.size() + 256, codepages::kUnmapped);
      leadRow_[b] = static_cast<std::uint8_t>(pairs_.size() / 256);
    }
    table_.leadRanges[ranges_++] = first;
    table_.leadRanges[ranges_++] = last;
  }
  void Single(std::uint8_t b, char16_t u) { single_[b] = u; }
  void Pair(std::uint8_t lead, std::uint8_t trail, char16_t u) {
    pairs_[(leadRow_[lead] - 1u) * 256u + trail] = u;
  }
  void Encode(char16_t u, std::uint16_t bytes) { encode_[u] = bytes; }
  [[nodiscard]] std::uint16_t Encoded(char16_t u) const { return encode_[u]; }

  // Finish returns the table; the builder must outlive it and stay put.
  [[nodiscard]] const codepages::CodePageTable& Finish() {
    table_.single = single_.data();
    table_.leadRow = leadRow_.data();
    table_.pairs = pairs_.data();
    table_.encodeIndex = encodeIndex_.data();
    table_.encodeBlocks = encode_.data();
    return table_;
  }

 private:
  codepages::CodePageTable table_{};
  std::array<char16_t, 256> single_;
  std::array<std::uint8_t, 256> leadRow_;
  std::vector<char16_t> pairs_;
  std::array<std::uint16_t, 256> encodeIndex_;  // one block per high byte: no sharing
  std::vector<std::uint16_t> encode_;
  unsigned ranges_ = 0;
};

// The builders, each run once; null when the source is missing.
[[nodiscard]] std::unique_ptr<TableBuilder> BuildEucJp932();     // 51932
[[nodiscard]] std::unique_ptr<TableBuilder> BuildEucKr949();     // 51949
[[nodiscard]] std::unique_ptr<TableBuilder> BuildEucJpJis();     // 20932, from ICU

}  // namespace quornel::platform::detail
