// normaliz.dll taken away through the POSIX backend's seam, its loads
// counted against its releases, and its size queries counted.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "platform/winapi.h"

namespace pf = quornel::platform;
namespace seam = quornel::platform::testing;

namespace {

TEST(ModuleLoading, SeamRemovesTheLibraryAndCountersPairLoadsWithReleases) {
  seam::ResetModuleCounters();
  seam::SetNormalizationLibraryPresent(false);
  pf::SetLastError(0);
  EXPECT_EQ(pf::LoadLibraryW(u"normaliz.dll"), nullptr);
  EXPECT_EQ(pf::GetLastError(), pf::ERROR_MOD_NOT_FOUND);
  seam::SetNormalizationLibraryPresent(true);

  pf::HMODULE a = pf::LoadLibraryW(u"normaliz.dll");
  pf::HMODULE b = pf::LoadLibraryW(u"NORMALIZ");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);  // one module, however it is named
  seam::ModuleCounters counters = seam::GetModuleCounters();
  EXPECT_EQ(counters.loads, 2);
  EXPECT_EQ(counters.releases, 0);
  pf::FreeLibrary(a);
  pf::FreeLibrary(b);
  counters = seam::GetModuleCounters();
  EXPECT_EQ(counters.releases, 2);
  EXPECT_EQ(counters.sizeQueries, 0);
}

TEST(NormalizLibraryCounters, SizeQueriesAreCounted) {
  const pf::HMODULE module = pf::LoadLibraryW(u"normaliz.dll");
  ASSERT_NE(module, nullptr);
  const auto normalize =
      reinterpret_cast<pf::NormalizeStringProc>(pf::GetProcAddress(module, "NormalizeString"));
  ASSERT_NE(normalize, nullptr);
  seam::ResetModuleCounters();
  const std::u16string text = u"abc";
  (void)normalize(pf::NormalizationC, text.data(), 3, nullptr, 0);
  (void)normalize(pf::NormalizationOther, text.data(), 3, nullptr, 0);  // refused, but still a size query
  std::u16string buffer(8, u'\0');
  (void)normalize(pf::NormalizationC, text.data(), 3, buffer.data(), 8);
  EXPECT_EQ(seam::GetModuleCounters().sizeQueries, 2);
  pf::FreeLibrary(module);
}

}  // namespace
