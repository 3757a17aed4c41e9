// The web backend's character properties against the cases the POSIX
// backend passes with ICU (tests/platform/unicode_properties_test.cpp), run
// under node; prints each case that differs and fails if any does.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/unicode_properties.h"
#include "tests/platform/unicode_properties_cases.h"

namespace {

namespace pf = quornel::platform;
namespace cases = quornel::testing::unicode_properties;

int failures = 0;

void Check(bool same, const char* what, const char* why) {
  if (same) return;
  ++failures;
  std::printf("differs: %s (%s)\n", what, why);
}

}  // namespace

int main() {
  using pf::NormalForm;
  for (const cases::PointCase& p : cases::kPoints) {
    Check(pf::IsMark(p.c) == p.mark, "IsMark", p.why);
    Check(pf::IsStarter(p.c) == p.starter, "IsStarter", p.why);
    Check(pf::QuickCheckYes(NormalForm::kC, p.c) == p.yesC, "QuickCheckYes C", p.why);
    Check(pf::QuickCheckYes(NormalForm::kD, p.c) == p.yesD, "QuickCheckYes D", p.why);
    Check(pf::HasBoundaryBefore(NormalForm::kC, p.c) == p.boundaryC, "HasBoundaryBefore C", p.why);
    Check(pf::HasBoundaryBefore(NormalForm::kD, p.c) == p.boundaryD, "HasBoundaryBefore D", p.why);
  }
  for (const cases::SpanCase& s : cases::kSpans) {
    Check(pf::SpanQuickCheckYes(s.form, s.text) == s.yes, "SpanQuickCheckYes", s.why);
  }
  for (const cases::FormCase& f : cases::kForms) {
    std::u16string out;
    Check(pf::Normalize(f.form, f.text, out) && out == f.normalized, "Normalize", f.why);
  }
  for (const cases::PairCase& p : cases::kPairs) {
    Check(pf::ComposePair(p.first, p.second).value_or(0) == p.composite, "ComposePair", p.why);
  }
  std::printf("%d differences\n", failures);
  return failures == 0 ? 0 : 1;
}
