// The engine's character properties on this backend, from the cases every
// backend shares (the web build runs them under node).
#include "platform/unicode_properties.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/unicode_properties_cases.h"

namespace quornel::platform {
namespace {

namespace cases = testing::unicode_properties;

TEST(UnicodeProperties, PerCodePoint) {
  for (const cases::PointCase& p : cases::kPoints) {
    SCOPED_TRACE(p.why);
    EXPECT_EQ(IsMark(p.c), p.mark);
    EXPECT_EQ(IsStarter(p.c), p.starter);
    EXPECT_EQ(QuickCheckYes(NormalForm::kC, p.c), p.yesC);
    EXPECT_EQ(QuickCheckYes(NormalForm::kD, p.c), p.yesD);
    EXPECT_EQ(HasBoundaryBefore(NormalForm::kC, p.c), p.boundaryC);
    EXPECT_EQ(HasBoundaryBefore(NormalForm::kD, p.c), p.boundaryD);
  }
}

TEST(UnicodeProperties, ChangeableRangesHoldWhatTheQuickCheckAndMarksSay) {
  for (const NormalForm form : {NormalForm::kC, NormalForm::kD}) {
    const auto ranges = ChangeableRanges(form);
    if (!ranges) continue;  // a backend that has none
    std::size_t next = 0, differing = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      while (next < ranges->size() && (*ranges)[next].second < c) ++next;
      const bool inside = next < ranges->size() && (*ranges)[next].first <= c;
      const bool changeable = !QuickCheckYes(form, c) || IsMark(c);
      if (inside != changeable && ++differing <= 3) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(differing, 0u);
  }
}

TEST(UnicodeProperties, SpanQuickCheckYes) {
  for (const cases::SpanCase& s : cases::kSpans) {
    SCOPED_TRACE(s.why);
    EXPECT_EQ(SpanQuickCheckYes(s.form, s.text), s.yes);
  }
}

TEST(UnicodeProperties, Normalize) {
  for (const cases::FormCase& f : cases::kForms) {
    SCOPED_TRACE(f.why);
    std::u16string out;
    ASSERT_TRUE(Normalize(f.form, f.text, out));
    EXPECT_EQ(out, f.normalized);
  }
}

TEST(UnicodeProperties, ComposePair) {
  for (const cases::PairCase& p : cases::kPairs) {
    SCOPED_TRACE(p.why);
    const std::optional<char32_t> composite = ComposePair(p.first, p.second);
    EXPECT_EQ(composite.value_or(0), p.composite);
  }
}

TEST(UnicodeProperties, CharacterNameAndLabel) {
  EXPECT_EQ(CharacterName(0x301C), "WAVE DASH");
  EXPECT_EQ(CharacterName(0x0007), "<control-0007>");
}

}  // namespace
}  // namespace quornel::platform
