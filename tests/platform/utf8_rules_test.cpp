#include "platform/utf8_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/support/utf8_expected.h"

namespace {

namespace qp = quornel::platform;
using namespace quornel::testing::utf8_expected;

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

// The rules can be read at compile time.
constexpr std::uint8_t kHiragana[] = {0xE3, 0x81, 0x82};
static_assert(qp::ReadUtf8Sequence(kHiragana, 3).value == 0x3042);

}  // namespace
