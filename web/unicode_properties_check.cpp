// The web backend's character properties against the cases the POSIX
// backend passes with ICU (tests/platform/unicode_properties_test.cpp), run
// under node; prints each case that differs and fails if any does.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/unicode_properties.h"
#include "platform/web/browser_unicode.h"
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

// The backend takes most blocks of a plane whole, and makes each block when
// it is first asked for; asked one code point at a time instead (the walk
// it replaced), every property must come out the same.

void CheckPlanesAgainstOneByOne() {
  constexpr char32_t kPlanes = 3;
  auto fast = std::make_unique<std::uint16_t[]>(kPlanes << 16);
  for (char32_t c = 0; c < (kPlanes << 16); ++c) fast[c] = pf::web::Properties(c);
  int differing = 0;
  for (char32_t plane = 0; plane < kPlanes; ++plane) {
    // A fresh plane table, made one code point at a time.
    const auto slow = std::make_unique<std::uint16_t[]>(0x10000);
    pf::web::MakePlaneProperties(static_cast<int>(plane), slow.get(), /*oneByOne=*/true);
    for (char32_t i = 0; i < 0x10000; ++i) {
      if (fast[(plane << 16) + i] == slow[i]) continue;
      if (++differing <= 10) {
        std::printf("differs: properties of U+%04X: %#x by blocks, %#x one by one\n",
                    static_cast<unsigned>((plane << 16) + i), fast[(plane << 16) + i], slow[i]);
      }
    }
  }
  failures += differing;
}

}  // namespace

int main() {
  CheckPlanesAgainstOneByOne();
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
