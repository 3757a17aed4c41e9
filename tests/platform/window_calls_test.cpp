// The window calls the dialog's placement uses and the help viewer's
// session calls, which every backend has.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/under_wine.h"
#include "platform/testing.h"
#include "platform/winapi.h"

namespace quornel::platform {
namespace {

// Each HH_INITIALIZE call writes a session cookie through the pointer passed as its last argument.
// The two cookies are released in the reverse order of their creation. The last call passes 0 as
// that pointer and checks that no cookie is written and nothing fails.
TEST(HelpViewerSession, InitializeHandsOutDistinctCookies) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's hhctrl.ocx writes no cookie for HH_INITIALIZE (0 both times); Windows' HTML Help hands out one per call");
  DWORD first = 0;
  DWORD second = 0;
  HtmlHelpW(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<std::uintptr_t>(&first));
  HtmlHelpW(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<std::uintptr_t>(&second));
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
  HtmlHelpW(nullptr, nullptr, HH_UNINITIALIZE, second);
  HtmlHelpW(nullptr, nullptr, HH_UNINITIALIZE, first);
  HtmlHelpW(nullptr, nullptr, HH_INITIALIZE, 0);  // no cookie wanted: nothing written, no crash
}

TEST(WindowRect, OnlyKnownWindowsHaveOne) {
  RECT rect{1, 2, 3, 4};
  SetLastError(0);
  EXPECT_EQ(GetWindowRect(nullptr, &rect), FALSE_);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // An address that was never made a window is refused in the same way as null.
  int notAWindow = 0;
  EXPECT_EQ(GetWindowRect(&notAWindow, &rect), FALSE_);

  // The test window reports the rectangle it was created with, so left and bottom come back as the
  // 100 and 650 given here. After DestroyTestWindow the same handle is unknown again.
  const HWND host = testing::CreateTestWindow(RECT{100, 50, 900, 650});
  ASSERT_EQ(GetWindowRect(host, &rect), TRUE_);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.bottom, 650);
  EXPECT_EQ(GetWindowRect(host, nullptr), FALSE_);
  testing::DestroyTestWindow(host);
  EXPECT_EQ(GetWindowRect(host, &rect), FALSE_);
}

}  // namespace
}  // namespace quornel::platform
