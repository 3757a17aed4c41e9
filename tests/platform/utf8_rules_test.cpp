#include "platform/utf8_rules.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

namespace qp = quornel::platform;

struct Expected {
  std::size_t length = 0;
  std::size_t needed = 0;
  std::size_t prefix = 0;
  char32_t value = 0;
};

std::string Show(const std::uint8_t* s, std::size_t n) {
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (k != 0) text += ' ';
    text += kDigits[s[k] >> 4];
    text += kDigits[s[k] & 0xF];
  }
  return text;
}

bool Same(const qp::Utf8Sequence& got, const Expected& want) {
  return got.length == want.length && got.needed == want.needed && got.prefix == want.prefix &&
         (got.length == 0 || got.value == want.value);
}

std::string Show(const qp::Utf8Sequence& got) {
  return "length " + std::to_string(got.length) + ", needed " + std::to_string(got.needed) +
         ", prefix " + std::to_string(got.prefix) + ", value " + std::to_string(got.value);
}

constexpr Expected Well(std::size_t length, char32_t value) { return {length, 0, length, value}; }
constexpr Expected Cut(std::size_t needed, std::size_t prefix) { return {0, needed, prefix, 0}; }
constexpr Expected Ill(std::size_t prefix) { return {0, 0, prefix, 0}; }

TEST(Utf8Rules, EachBoundaryOfTheTable) {
  struct Row {
    std::string bytes;
    Expected want;
    const char* why;
  };
  const Row rows[] = {
      {"", Cut(1, 0), "nothing there yet"},
      {std::string(1, '\0'), Well(1, 0x00), "NUL is well-formed; callers refuse it themselves"},
      {"\x7F", Well(1, 0x7F), "last ASCII"},
      {"A\x80", Well(1, 'A'), "what follows a character is not its business"},
      {"\x80", Ill(1), "a stray trail byte"},
      {"\xBF", Ill(1), "the last trail byte, stray"},
      {"\xC0\x80", Ill(1), "C0: overlong NUL"},
      {"\xC1\xBF", Ill(1), "C1: overlong U+007F"},
      {"\xC2\x80", Well(2, 0x80), "first two-byte character"},
      {"\xC2", Cut(1, 1), "a two-byte lead at the end"},
      {"\xC2\x7F", Ill(1), "a lead without its trail byte"},
      {"\xC2\xC0", Ill(1), "a lead followed by a lead"},
      {"\xC3\xA9" "A", Well(2, 0xE9), "e acute, then ASCII"},
      {"\xDF\xBF", Well(2, 0x7FF), "last two-byte character"},
      {"\xE0\x9F\xBF", Ill(1), "E0 80-9F: overlong U+07FF"},
      {"\xE0\xA0\x80", Well(3, 0x800), "first three-byte character"},
      {"\xE0", Cut(2, 1), "a three-byte lead at the end"},
      {"\xE0\xA0", Cut(1, 2), "a three-byte character cut after its second byte"},
      {"\xE0\x80", Ill(1), "the fault wins over the cut"},
      {"\xE3\x81\x82", Well(3, 0x3042), "hiragana a"},
      {"\xE3\x81" "A", Ill(2), "the third byte missing: the lead and its trail byte are the subpart"},
      {"\xE3\x81", Cut(1, 2), "hiragana cut by the end"},
      {"\xEC\xBF\xBF", Well(3, 0xCFFF), "last before ED"},
      {"\xED\x9F\xBF", Well(3, 0xD7FF), "last before the surrogates"},
      {"\xED\xA0\x80", Ill(1), "U+D800 encoded"},
      {"\xED\xBF\xBF", Ill(1), "U+DFFF encoded"},
      {"\xED\xA0", Ill(1), "a surrogate cut by the end is still ill-formed"},
      {"\xEE\x80\x80", Well(3, 0xE000), "first after the surrogates"},
      {"\xEF\xBF\xBF", Well(3, 0xFFFF), "last three-byte character"},
      {"\xF0\x8F\xBF\xBF", Ill(1), "F0 80-8F: overlong U+FFFF"},
      {"\xF0\x90\x80\x80", Well(4, 0x10000), "first four-byte character"},
      {"\xF0\x9F\x98\x80", Well(4, 0x1F600), "an emoji"},
      {"\xF0", Cut(3, 1), "a four-byte lead at the end"},
      {"\xF0\x90\x80", Cut(1, 3), "cut before the last byte"},
      {"\xF0\x90\x80\x7F", Ill(3), "the fourth byte is not a trail byte"},
      {"\xF0\x90\xC0\x80", Ill(2), "the third byte is not a trail byte"},
      {"\xF1\x80\x80\x80", Well(4, 0x40000), "F1: any trail byte second"},
      {"\xF3\xBF\xBF\xBF", Well(4, 0xFFFFF), "last before F4"},
      {"\xF4\x8F\xBF\xBF", Well(4, 0x10FFFF), "the last code point"},
      {"\xF4\x90\x80\x80", Ill(1), "U+110000"},
      {"\xF4\x90", Ill(1), "above U+10FFFF already in two bytes"},
      {"\xF5\x80\x80\x80", Ill(1), "F5: would be above U+10FFFF"},
      {"\xF8\x88\x80\x80\x80", Ill(1), "an old five-byte form"},
      {"\xFE", Ill(1), "FE"},
      {"\xFF", Ill(1), "FF"},
  };
  for (const Row& row : rows) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(row.bytes.data());
    const qp::Utf8Sequence got = qp::ReadUtf8Sequence(s, row.bytes.size());
    EXPECT_TRUE(Same(got, row.want)) << Show(s, row.bytes.size()) << " (" << row.why << "): " << Show(got);
    // Exactly one of the three.
    EXPECT_EQ(got.WellFormed() + got.Cut() + got.IllFormed(), 1) << row.why;
  }
}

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

// The rules can be read at compile time.
constexpr std::uint8_t kHiragana[] = {0xE3, 0x81, 0x82};
static_assert(qp::ReadUtf8Sequence(kHiragana, 3).value == 0x3042);

}  // namespace
