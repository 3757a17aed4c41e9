// The conversion service wrappers with the service taken away through the
// POSIX backend's seam, and its loads counted against its releases.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "textunits/TextUnits.h"

namespace seam = quornel::platform::testing;

namespace {

// Each routine loads the service on every call and releases it on every
// path; when it is absent each one fails and leaves its destination empty.
TEST(ConversionService, AbsentServiceFailsWithEmptyDestinations) {
  seam::ResetModuleCounters();
  ByteString bytes("x", 932);
  WideString wide = u"x";
  ASSERT_TRUE(ConvertString(932, 932, ByteString("a", 932), bytes));
  EXPECT_FALSE(ConvertString(932, 12345, ByteString("a", 932), bytes));

  seam::SetConversionServicePresent(false);
  bytes = ByteString("x", 932);
  EXPECT_FALSE(ConvertString(932, 65001, ByteString("a", 932), bytes));
  EXPECT_TRUE(bytes.empty());
  bytes = ByteString("x", 932);
  EXPECT_FALSE(ConvertUnicodeToMultiByte(932, u"a", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ConvertMultiByteToUnicode(932, ByteString("a", 932), wide));
  EXPECT_TRUE(wide.empty());
  EXPECT_FALSE(ConvertMultiByteToUnicode(932, ByteString(), wide)) << "even with nothing to do";
  seam::SetConversionServicePresent(true);

  const seam::ModuleCounters counters = seam::GetModuleCounters();
  EXPECT_EQ(counters.serviceLoads, 2);
  EXPECT_EQ(counters.serviceReleases, 2);
}

}  // namespace
