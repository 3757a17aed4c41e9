// mlang.dll taken away through the POSIX backend's seam, and its loads
// counted against its releases.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/winapi.h"

namespace pf = quornel::platform;
namespace seam = quornel::platform::testing;

namespace {

TEST(MlangModule, AbsentThroughTheSeamAndEveryLoadReleased) {
  seam::ResetModuleCounters();
  seam::SetConversionServicePresent(false);
  pf::SetLastError(0);
  EXPECT_EQ(pf::LoadLibraryW(u"mlang.dll"), nullptr);
  EXPECT_EQ(pf::GetLastError(), pf::ERROR_MOD_NOT_FOUND);
  EXPECT_NE(pf::LoadLibraryW(u"normaliz.dll"), nullptr) << "only the service is gone";
  seam::SetConversionServicePresent(true);

  const pf::HMODULE module = pf::LoadLibraryW(u"mlang");  // ".dll" is implied
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(pf::GetProcAddress(module, "ConvertINetStringW"), nullptr);
  EXPECT_EQ(pf::GetLastError(), pf::ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(pf::FreeLibrary(module), pf::TRUE_);
  const seam::ModuleCounters counters = seam::GetModuleCounters();
  EXPECT_EQ(counters.serviceLoads, 1);
  EXPECT_EQ(counters.serviceReleases, 1);
}

}  // namespace
