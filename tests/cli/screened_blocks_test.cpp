// A file's blocks, mapped: a file cut short under them gives zeros and says
// so, where a read of a page it no longer has would end the process.
#include "cli/screened_blocks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/files.h"

namespace quornel::cli {
namespace {

constexpr std::size_t kBlock = 1 << 16;

class ScreenedBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("quornel-screened-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    testing::WriteFile(path_, std::string(4 * kBlock + 100, 'a'));
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    ::close(fd_);
    std::filesystem::remove(path_);
  }
  std::filesystem::path path_;
  int fd_ = -1;
  const engine::ChangeScreen screen_{{{0x301C, 0x301C}}};
};

TEST_F(ScreenedBlocksTest, GivesTheFileInOrderWithWhatWasHeldBefore) {
  ScreenedBlocks blocks(fd_, 0, kBlock, screen_);
  std::string whole, joined;
  for (;;) {
    ScreenedBlocks::Block& block = blocks.Next();
    ASSERT_EQ(block.error, 0);
    EXPECT_EQ(block.offset, whole.size());
    // Up to a whole block held back from the one before.
    const std::string held = whole.substr(whole.size() - std::min(whole.size(), kBlock));
    EXPECT_EQ(std::string(block.WithHeld(held, joined), held.size()), held);
    whole.append(block.Bytes(), block.size);
    const bool last = block.size < kBlock;
    blocks.Release(block);
    if (last) break;
  }
  EXPECT_EQ(whole, std::string(4 * kBlock + 100, 'a'));
  EXPECT_FALSE(ScreenedBlocks::Changed());
}

TEST_F(ScreenedBlocksTest, AFileCutShortGivesZerosAndSaysSo) {
  ScreenedBlocks blocks(fd_, 0, kBlock, screen_);
  ASSERT_EQ(::ftruncate(fd_, 0), 0);
  // The first block is the caller's, screened after the cut: its pages are
  // gone, and the screen reads zeros there.
  ScreenedBlocks::Block& block = blocks.Next();
  ASSERT_EQ(block.error, 0);
  ASSERT_EQ(block.size, kBlock);
  EXPECT_EQ(std::string(block.Bytes(), block.size), std::string(kBlock, '\0'));
  EXPECT_TRUE(ScreenedBlocks::Changed());
  blocks.Release(block);
}

}  // namespace
}  // namespace quornel::cli
