// Whether a test runs under Wine rather than on Windows (or Linux), for the
// tests that skip a call in which Wine differs from Windows. Kept apart from
// platform/winapi.h, whose names <windows.h> would clash with.
#pragma once

namespace quornel::testing {

bool UnderWine();

}  // namespace quornel::testing

// Skips the test under Wine, naming the deviation and the evidence: what
// Wine gave and what Windows gives. On Windows and Linux the test runs.
#define QUORNEL_SKIP_UNDER_WINE(deviation) \
  if (::quornel::testing::UnderWine()) GTEST_SKIP() << "Wine differs from Windows: " << deviation
