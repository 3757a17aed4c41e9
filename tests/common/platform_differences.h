// Where the system a test runs on differs from what a test expects of
// Windows, and says so instead of failing: code pages the platform does not
// have, and calls in which Wine (which runs the Windows build's tests here)
// differs from Windows.
#pragma once

#include <string>
#include <vector>

#include "common/under_wine.h"
#include "platform/winapi.h"

namespace quornel::testing {

// Collects the code pages a table of cases needs that the platform lacks, so
// that their rows are left out and the test says which at its end.
class MissingCodePages {
 public:
  // True (and the code page noted) when the platform does not have it.
  bool Lacks(platform::UINT codePage) {
    platform::CPINFO info{};
    if (platform::GetCPInfo(codePage, &info)) return false;
    for (const platform::UINT known : missing_) {
      if (known == codePage) return true;
    }
    missing_.push_back(codePage);
    return true;
  }
  [[nodiscard]] bool Any() const { return !missing_.empty(); }
  [[nodiscard]] std::string Describe() const {
    std::string text;
    for (const platform::UINT codePage : missing_) {
      text += (text.empty() ? "code page " : ", ") + std::to_string(codePage);
    }
    return text + ": the platform does not have it (" + std::to_string(missing_.size()) +
           " left out; the other rows ran)";
  }

 private:
  std::vector<platform::UINT> missing_;
};

}  // namespace quornel::testing

// Skips the test when it needs a code page the platform does not have.
#define QUORNEL_REQUIRE_CODE_PAGE(codePage)                                                    \
  do {                                                                                         \
    ::quornel::testing::MissingCodePages quornelMissing_;                                      \
    if (quornelMissing_.Lacks(codePage))                                                       \
      GTEST_SKIP() << "code page " << (codePage) << ": the platform does not have it";         \
  } while (false)

// At the end of a test whose table left out rows for missing code pages:
// reported as skipped, with the code pages, unless an assertion failed.
#define QUORNEL_SKIP_IF_CODE_PAGES_MISSING(missing) \
  if ((missing).Any()) GTEST_SKIP() << (missing).Describe()
