// The platform version: NT 10.0 unless QUORNEL_WINDOWS_VERSION asks for
// another. The variable is read once per process, so the other versions run
// in processes of their own (the version_* tests in tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "platform/winapi.h"

namespace qp = quornel::platform;

TEST(GetVersionExW, ReportsTheEmulatedVersion) {
  qp::OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_EQ(qp::GetVersionExW(&info), qp::TRUE_);
  const char* asked = std::getenv("QUORNEL_WINDOWS_VERSION");
  const std::string_view v = asked == nullptr ? "" : asked;
  if (v == "95") {
    EXPECT_EQ(info.dwPlatformId, qp::VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(info.dwMinorVersion, 0u);
  } else if (v == "2000") {
    EXPECT_EQ(info.dwPlatformId, qp::VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
  } else {
    EXPECT_EQ(info.dwPlatformId, qp::VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 10u);
  }
}

TEST(GetVersionExW, WantsTheRecordSize) {
  qp::OSVERSIONINFOW info{};
  EXPECT_EQ(qp::GetVersionExW(&info), qp::FALSE_);
  EXPECT_EQ(qp::GetLastError(), qp::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(qp::GetVersionExW(nullptr), qp::FALSE_);
}
