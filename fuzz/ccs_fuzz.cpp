// The combining-sequence routines against their literal compositions on
// arbitrary UTF-16 (unpaired surrogates, U+0000, leading combining runs).
// Any difference aborts.
//
// Input: two bytes of position and two of count (signed), then the units.
// The same bytes are read a second time as one unit each, drawn mostly from
// units the block walks settle by themselves: arbitrary units seldom make
// the long settled runs in which those walks do their work, and the open
// units (marks, pairs, lone halves, U+0000) must meet them at every place.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/simd_level.h"
#include "textunits/TextUnits.h"
#include "textunits/support/ccs_reference.h"

namespace {

void Check(bool same, const char* what, std::int32_t index, std::int32_t count) {
  if (same) return;
  std::fprintf(stderr, "difference in %s at index %d, count %d\n", what, index, count);
  std::abort();
}

void CompareAll(const std::u16string& s, std::int32_t i, std::int32_t c) {
  Check(TuCCSToElementIndexCount(s, i, c) == reference::TuCCSToElementIndexCount(s, i, c),
        "TuCCSToElementIndexCount", i, c);
  Check(TuCCSToElementIndex(s, i) == reference::TuCCSToElementIndex(s, i), "TuCCSToElementIndex", i, c);
  Check(TuCCSToElementLen(s, i) == reference::TuCCSToElementLen(s, i), "TuCCSToElementLen", i, c);
  Check(TuElementToCCSIndex(s, i) == reference::TuElementToCCSIndex(s, i), "TuElementToCCSIndex", i, c);
  Check(TuElementToCCSLen(s, i) == reference::TuElementToCCSLen(s, i), "TuElementToCCSLen", i, c);
  Check(TuNextCCSIndex(s, i) == reference::TuNextCCSIndex(s, i), "TuNextCCSIndex", i, c);
  Check(TuCCSLength(s, i) == reference::TuCCSLength(s, i), "TuCCSLength", i, c);
  Check(TuLengthC(s) == reference::TuLengthC(s), "TuLengthC", i, c);
  Check(TuCopyC(s, i, c) == reference::TuCopyC(s, i, c), "TuCopyC", i, c);
  Check(TuRightStrC(s, c) == reference::TuRightStrC(s, c), "TuRightStrC", i, c);
  Check(TuReverseStringC(s) == reference::TuReverseStringC(s), "TuReverseStringC", i, c);
  std::u16string fast = s, slow = s;
  TuDeleteC(fast, i, c);
  reference::TuDeleteC(slow, i, c);
  Check(fast == slow, "TuDeleteC", i, c);
  fast = s;
  slow = s;
  TuInsertC(u"\x0301x", fast, i);
  reference::TuInsertC(u"\x0301x", slow, i);
  Check(fast == slow, "TuInsertC", i, c);
  const std::size_t at = s.empty() ? 0 : static_cast<std::uint16_t>(i) % s.size();
  const char16_t* p = s.c_str() + at;
  Check(TuStrCCSLength(p) == reference::TuStrCCSLength(p), "TuStrCCSLength", i, c);
  Check(TuStrLenC(p) == reference::TuStrLenC(p), "TuStrLenC", i, c);
  Check(TuStrNextCCS(p) == reference::TuStrNextCCS(p), "TuStrNextCCS", i, c);
}

// Three bytes in four pick a settled unit (ASCII, kana, kanji, CJK
// punctuation, half-width kana, Hangul, general punctuation); the rest pick
// an open one: voiced marks, a mark and a base from the table, the halves of
// a base pair and of a combining pair, and U+0000.
std::u16string UnitPerByte(const std::uint8_t* data, std::size_t size) {
  static constexpr char16_t kSettled[] = {u'a', u'\n', 0x3042, 0x6F22, 0x3001, 0xFF76, 0xAC00, 0x2026};
  static constexpr char16_t kOpen[] = {0x3099, 0x309A, 0x0301, 0x03B1, 0xD842,
                                       0xDF9F, 0xDB40, 0xDD00, 0x0000};
  std::u16string text;
  for (std::size_t k = 0; k < size; ++k) {
    const std::uint8_t b = data[k];
    text.push_back(b < 0xC0 ? kSettled[b % std::size(kSettled)] : kOpen[b % std::size(kOpen)]);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 2048) return 0;
  std::int16_t i16, c16;
  std::memcpy(&i16, data, 2);
  std::memcpy(&c16, data + 2, 2);
  const std::int32_t i = i16, c = c16;
  std::u16string s((size - 4) / 2, u'\0');
  std::memcpy(s.data(), data + 4, s.size() * 2);
  // Inputs of odd size run the baseline screen where the processor has the
  // AVX2 one, so that both meet every input shape.
  quornel::platform::testing::LimitSimdLevel(size % 2 == 0 ? quornel::platform::SimdLevel::kAvx512
                                                            : quornel::platform::SimdLevel::kSse2);
  CompareAll(s, i, c);
  // 512 units span 16 blocks; more would only slow the quadratic references.
  CompareAll(UnitPerByte(data + 4, std::min<std::size_t>(size - 4, 512)), i, c);
  return 0;
}
