// Whole files read into memory: a large one in one buffer (its size asked
// first), one that says no size (a pipe, a file of /proc) read to its end,
// and the errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using quornel::platform::ReadWholeFile;

TEST(ReadWholeFile, EmptyLargeAndMissingFiles) {
  const fs::path dir = fs::temp_directory_path() / "quornel-read-whole-file";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Larger than the size from which the buffer asks for large pages, and not
  // a multiple of any page.
  std::string large;
  for (std::size_t i = 0; large.size() < (5u << 20) + 123; ++i) {
    large += "line " + std::to_string(i) + " \xE3\x81\x82\n";
  }
  std::ofstream(dir / "large", std::ios::binary) << large;
  std::ofstream(dir / "empty", std::ios::binary).flush();
  std::string bytes = "left over";
  std::string error;
  ASSERT_TRUE(ReadWholeFile((dir / "large").string(), bytes, error)) << error;
  EXPECT_TRUE(bytes == large) << bytes.size() << " bytes, not " << large.size();
  ASSERT_TRUE(ReadWholeFile((dir / "empty").string(), bytes, error)) << error;
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(ReadWholeFile((dir / "missing").string(), bytes, error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  fs::remove_all(dir);
}

#if !defined(_WIN32)
TEST(ReadWholeFile, FilesThatSayNoSizeAreReadToTheirEnd) {
  // /proc reports a size of 0 for what it has.
  std::string bytes;
  std::string error;
  ASSERT_TRUE(ReadWholeFile("/proc/self/status", bytes, error)) << error;
  EXPECT_NE(bytes.find("Name:"), std::string::npos);

  const fs::path fifo = fs::temp_directory_path() / ("quornel-read-fifo-" + std::to_string(::getpid()));
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string sent(300000, 'x');
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << sent; });
  const bool read = ReadWholeFile(fifo.string(), bytes, error);
  writer.join();
  fs::remove(fifo);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(bytes.size(), sent.size());
}
#endif

}  // namespace
