// The routines that walk a zero-terminated text, at every vector level this
// processor has, with the terminator at each of the last places before an
// unreadable page: a block walk that reads ahead of the terminator dies here.
#include <gtest/gtest.h>

#include <string>

#include "common/guard_page.h"
#include "common/simd_levels.h"
#include "textunits/TextUnits.h"

namespace {

using quornel::testing::GuardedPage;
using quornel::testing::ScopedSimdLevel;
using quornel::testing::SimdLevelName;
using quornel::testing::SimdLevelsHere;

// Each routine's answer on a text at the page's end, against its answer on
// the same text with readable bytes after the terminator.
template <class Char>
struct Walks {
  std::int32_t length, chars, combined, sequence, element;
  std::ptrdiff_t next, nextSequence, found;
  bool operator==(const Walks&) const = default;
};

Walks<char16_t> WalkUnits(const char16_t* p, std::size_t n) {
  const char16_t* found = TuAnsiStrPos(p, u"\u6F22 ");
  return {TuStrLen(p),
          TuStrCharLength(p),
          TuStrLenC(p),
          TuStrCCSLength(p),
          static_cast<std::int32_t>(TuStrElementType(p, static_cast<std::uint32_t>(n / 2))),
          TuStrNextChar(p) - p,
          TuStrNextCCS(p) - p,
          found == nullptr ? -1 : found - p};
}

Walks<char> WalkBytes(const char* p, std::size_t n) {
  const char* found = TuAnsiStrPos(p, "\x8A\xBF b", 932);
  return {TuStrLen(p, 932),
          TuStrCharLength(p, 932),
          0,
          0,
          static_cast<std::int32_t>(TuStrElementType(p, static_cast<std::uint32_t>(n / 2), 932)),
          TuStrNextChar(p, 932) - p,
          0,
          found == nullptr ? -1 : found - p};
}

template <class Char, class Walk>
void HoldAtThePageEnd(const std::basic_string<Char>& text, Walk walk) {
  GuardedPage page;
  for (const quornel::platform::SimdLevel level : SimdLevelsHere()) {
    const ScopedSimdLevel scoped(level);
    for (std::size_t n = 0; n <= 160; ++n) {
      std::basic_string<Char> piece = text.substr(0, n);
      piece.push_back(Char{0});
      std::basic_string<Char> padded = piece + text;  // readable text after the terminator
      const Char* p = page.AtEnd(piece.data(), piece.size());
      ASSERT_TRUE(walk(p, n) == walk(padded.data(), n)) << SimdLevelName(level) << ", " << n;
    }
  }
}

TEST(GuardPage, Utf16TextWalksStopAtTheTerminator) {
  std::u16string text;
  while (text.size() < 200) text += u"a\u3042\u0301\u6F22\U00020B9F ";  // a あ́ 漢 𠮟
  HoldAtThePageEnd(text, WalkUnits);
}

TEST(GuardPage, ByteTextWalksStopAtTheTerminator) {
  std::string text;
  while (text.size() < 200) text += "a\x82\xA0\x8A\xBF b\xB1";  // a あ 漢 b ｱ in Shift_JIS
  HoldAtThePageEnd(text, WalkBytes);
}

}  // namespace
