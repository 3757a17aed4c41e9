// A file replaced whole keeps the permission bits the old one had (POSIX
// permission bits; Windows files have none of these).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

TEST(AtomicFile, ReplacementKeepsThePermissionBits) {
  const fs::path dir = fs::temp_directory_path() / ("quornel-atomic-mode-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "table";
  std::ofstream(file, std::ios::binary) << "old";
  ::chmod(file.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(quornel::platform::ReplaceFileAtomically(file.string(), "new", error)) << error;
  EXPECT_EQ(quornel::testing::ReadFile(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::remove_all(dir);
}

}  // namespace
