// The UTF-8 sequence reader against ICU's strict reading: every input of up
// to three bytes and the edges of four.
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/support/utf8_expected.h"
#include "platform/utf8_rules.h"

namespace {

namespace qp = quornel::platform;
using namespace quornel::testing::utf8_expected;

// ICU's strict reading of s[0..n) in the same terms. U8_NEXT takes a
// well-formed character, or steps over the maximal subpart of an ill-formed
// one; a subpart that runs to the end behind a lead is a cut character.
Expected Icu(const std::uint8_t* s, std::size_t n) {
  std::int32_t i = 0;
  UChar32 c = 0;
  const auto length = static_cast<std::int32_t>(n);
  U8_NEXT(s, i, length, c);
  const auto taken = static_cast<std::size_t>(i);
  if (c >= 0) return Well(taken, static_cast<char32_t>(c));
  if (i == length && U8_IS_LEAD(s[0])) return Cut(U8_COUNT_TRAIL_BYTES(s[0]) + 1 - n, n);
  return Ill(taken);
}

// Counts the disagreements with ICU, reporting the first few.
class Walk {
 public:
  void Check(const std::uint8_t* s, std::size_t n) {
    const qp::Utf8Sequence got = qp::ReadUtf8Sequence(s, n);
    const Expected want = Icu(s, n);
    if (Same(got, want)) return;
    if (++faults_ <= 10) {
      ADD_FAILURE() << Show(s, n) << ": " << Show(got) << "; ICU: length " << want.length
                    << ", needed " << want.needed << ", prefix " << want.prefix << ", value "
                    << static_cast<std::uint32_t>(want.value);
    }
  }
  ~Walk() { EXPECT_EQ(faults_, 0u); }

 private:
  std::uint64_t faults_ = 0;
};

TEST(Utf8Rules, EveryOneTwoAndThreeByteInputAgreesWithIcu) {
  Walk walk;
  for (std::uint32_t v = 0; v < 0x100; ++v) {
    const std::uint8_t s[] = {static_cast<std::uint8_t>(v)};
    walk.Check(s, 1);
  }
  for (std::uint32_t v = 0; v < 0x10000; ++v) {
    const std::uint8_t s[] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    walk.Check(s, 2);
  }
  for (std::uint32_t v = 0; v < 0x1000000; ++v) {
    const std::uint8_t s[] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v)};
    walk.Check(s, 3);
  }
}

// Four bytes: every input whose first three bytes are edges of the table and
// the fourth anything, and every one with a four-byte lead whose second and
// third bytes are anything and the fourth an edge.
TEST(Utf8Rules, FourByteInputsAgreeWithIcu) {
  constexpr std::array<std::uint8_t, 25> kEdges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                                   0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                                   0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1,
                                                   0xF3, 0xF4, 0xF5, 0xFF};
  Walk walk;
  for (const std::uint8_t a : kEdges) {
    for (const std::uint8_t b : kEdges) {
      for (const std::uint8_t c : kEdges) {
        for (std::uint32_t d = 0; d < 0x100; ++d) {
          const std::uint8_t s[] = {a, b, c, static_cast<std::uint8_t>(d)};
          walk.Check(s, 4);
        }
      }
    }
  }
  for (std::uint32_t lead = 0xF0; lead <= 0xF4; ++lead) {
    for (std::uint32_t bc = 0; bc < 0x10000; ++bc) {
      for (const std::uint8_t d : kEdges) {
        const std::uint8_t s[] = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(bc >> 8),
                                  static_cast<std::uint8_t>(bc), d};
        walk.Check(s, 4);
      }
    }
  }
}

}  // namespace
