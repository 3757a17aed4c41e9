// quornel repair: text read in the wrong encoding repaired from files and
// standard input, told (--explain, --diff, --check) or written back; ZIP
// archives' names; and rename --repair on a real tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "cli_fixture.h"
#include "common/files.h"

namespace quornel::testing {
namespace {

namespace fs = std::filesystem;

// こんにちは as UTF-8 read as CP932, and ファイル as Shift_JIS read as 1252.
const std::string kGarbled = "\u7E3A\u8599\uFF53\u7E3A\uFF6B\u7E3A\uFF61\u7E3A\uFF6F";
const std::string kFile1252 = "\u0192t\u0192@\u0192C\u0192\u2039";

using RepairCliTest = CliTest;

TEST_F(RepairCliTest, RepairsEachGarbledStretchAndTellsWhere) {
  // The third line starts with the same first character as kGarbled, but inside a real word, so it
  // must come out unchanged.
  const std::string text = "名前," + kGarbled + "\n" + kFile1252 + ".txt\nclean 縺れる\n";
  WriteFile(dir_ / "in.txt", text);
  // Columns count characters from 1, so the stretch after 名前, starts at column 4.
  const CliResult run = Quornel("repair in.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "名前,こんにちは\nファイル.txt\nclean 縺れる\n");
  // The same text through standard input gives the same output as the file.
  const CliResult piped = Quornel("repair", text);
  EXPECT_EQ(piped.out, run.out);

  // Each repair is one tab-separated line: file:line:column, the text as found, its repair, how it
  // was misread, certainty and percent.
  const CliResult explained = Quornel("repair --explain in.txt");
  EXPECT_EQ(explained.status, 0);
  EXPECT_EQ(explained.out, "in.txt:1:4\t" + kGarbled + "\tこんにちは\tUTF-8 read as CP932\tsure\t100%\n" +
                               "in.txt:2:1\t" + kFile1252 + "\tファイル\tShift_JIS read as Windows-1252\tsure\t100%\n");
  EXPECT_EQ(ReadFile(dir_ / "in.txt"), text) << "--explain alone writes nothing";

  const CliResult diff = Quornel("repair --diff in.txt");
  EXPECT_EQ(diff.status, 0);
  // The leading newline in each search pins the match to the start of a diff line.
  EXPECT_NE(diff.out.find("\n-名前," + kGarbled + "\n"), std::string::npos) << diff.out;
  EXPECT_NE(diff.out.find("\n+名前,こんにちは\n"), std::string::npos) << diff.out;

  // --check exits 1 when something would be repaired and 0 when nothing would.
  EXPECT_EQ(Quornel("repair --check in.txt").status, 1);
  WriteFile(dir_ / "clean.txt", "日本語の文章です。\n");
  EXPECT_EQ(Quornel("repair --check clean.txt").status, 0);
}

// A large file is taken in two halves at once: the lines on either side of
// the cut, and their places, are as in a small one.
TEST_F(RepairCliTest, LargeFilesAreRepairedAsSmallOnes) {
  std::string text, expected;
  // Lines are added until the text passes 3 << 20 = 3145728 bytes, large enough to be split.
  for (int i = 0; text.size() < (3u << 20); ++i) {
    // Line indexes 0, 997, 1994 and so on are garbled; the CRLF endings must survive the repair
    // unchanged.
    const bool garbled = i % 997 == 0;
    text += garbled ? "a," + kGarbled + "\r\n" : "日本語の文章です。 line " + std::to_string(i) + "\r\n";
    expected += garbled ? "a,こんにちは\r\n" : "日本語の文章です。 line " + std::to_string(i) + "\r\n";
  }
  WriteFile(dir_ / "big.txt", text);
  const CliResult run = Quornel("repair big.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  // EXPECT_TRUE keeps a failure from printing two strings of several megabytes.
  EXPECT_TRUE(run.out == expected) << "the repaired text differs";
  const CliResult explained = Quornel("repair --explain big.txt");
  std::size_t lines = 0;
  // Each match of "big.txt:" is one explained repair; ++at moves the search past the match it just
  // counted.
  for (std::size_t at = 0; (at = explained.out.find("big.txt:", at)) != std::string::npos; ++at) ++lines;
  // With n lines, the garbled indexes 0, 997, … number (n + 996) / 997: n = 997 gives 1, n = 998
  // gives 2.
  EXPECT_EQ(lines, static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n') + 996) / 997);
  EXPECT_NE(explained.out.find("big.txt:998:3\t"), std::string::npos) << explained.out.substr(0, 200);
}

TEST_F(RepairCliTest, GuessesAreMadeButCounted) {
  // The lead byte that ended the text was lost (U+FFFD): ト is a guess.
  WriteFile(dir_ / "in.txt", "\u7E3A\u8599\uFF53\u7E3A\uFF6B\u7E3A\uFF61\u7E3A\uFF6F\u8373\u4E5F\u961C\u7E32"
                             "\u221A\u30E6\u7E67\uFF79\u7E5D\uFFFD\n");
  const CliResult run = Quornel("repair in.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "こんにちは世界、テスト\n");
  // Standard error counts the guesses among all repairs made.
  EXPECT_NE(run.err.find("1 of 2 repairs are guesses"), std::string::npos) << run.err;
  // Above the guess's confidence only the sure repair is made; the guessed tail stays exactly as
  // it was.
  const CliResult sure = Quornel("repair --min-confidence 0.999 in.txt");
  EXPECT_EQ(sure.out, "こんにちは世界、テス\u7E5D\uFFFD\n");
  // The guess's explain line is marked uncertain where a sure one says sure.
  EXPECT_NE(Quornel("repair --explain in.txt").out.find("\tuncertain\t"), std::string::npos);
}

TEST_F(RepairCliTest, InPlaceReplacesOnlyWhatItMayAndReadsTheEncodingGiven) {
  WriteFile(dir_ / "a.txt", kGarbled + "\n");
  WriteFile(dir_ / "b.txt", "nothing to do\n");
  // -i through a symbolic link writes the target and leaves the link a link.
  fs::create_symlink("a.txt", dir_ / "link.txt");
  // b.txt has nothing to repair and does not make the run fail.
  EXPECT_EQ(Quornel("repair -i link.txt b.txt").status, 0);
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "こんにちは\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  WriteFile(dir_ / "c.txt", kGarbled);
  // With a second hard link, writing c.txt would change d.txt as well, so -i refuses with status 2
  // and leaves the file unchanged.
  fs::create_hard_link(dir_ / "c.txt", dir_ / "d.txt");
  const CliResult linked = Quornel("repair -i c.txt");
  EXPECT_EQ(linked.status, 2);
  EXPECT_NE(linked.err.find("hard link"), std::string::npos) << linked.err;
  EXPECT_EQ(ReadFile(dir_ / "c.txt"), kGarbled);
  // UTF-16 in, UTF-16 out, with its byte order mark.
  WriteFile(dir_ / "u16.txt", std::string("\xFF\xFE\x3A\x7E\x6F\xFF", 6));  // 縺ｯ
  EXPECT_EQ(Quornel("repair --input-encoding utf-16 -i u16.txt").status, 0);
  EXPECT_EQ(ReadFile(dir_ / "u16.txt"), std::string("\xFF\xFE\x6F\x30", 4));  // は
}

TEST_F(RepairCliTest, RefusesWhatItCannotDo) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"repair --min-confidence 2 x", "--min-confidence needs a number from 0 to 1"},
      {"repair --min-confidence x x", "--min-confidence needs a number from 0 to 1"},
      {"repair missing.txt", "missing.txt"},
      {"repair -i", "--in-place needs files"},
      {"repair --input-encoding nonesuch x", "nonesuch"},
  };
  // Each bad command line exits with status 2 and names its problem on standard error.
  for (const auto& c : cases) {
    const CliResult run = Quornel(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
  }
}

// A stored entry named `name` (bytes as they are, no UTF-8 flag) holding `data`.
std::string StoredEntry(const std::string& name, const std::string& data, std::string& central, std::size_t offset) {
  // ZIP stores integers little-endian: u16 gives the low byte first, and u32 gives the low half
  // first.
  const auto u16 = [](std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  const auto u32 = [&](std::size_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  // The ZIP CRC-32 of data, one bit at a time: the register starts at all ones and is inverted at
  // the end.
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  crc ^= 0xFFFFFFFF;
  // Fields shared by the local header and the central entry: version needed, flags, method 0
  // (stored), time and date, CRC, both sizes (equal, as nothing is compressed), name length and no
  // extra field.
  const std::string common = u16(20) + u16(0) + u16(0) + u16(0) + u16(0x21) + u32(crc) + u32(data.size()) +
                             u32(data.size()) + u16(name.size()) + u16(0);
  // The central entry adds version made by, an empty comment, disk 0, zero attributes and the
  // offset of its local header; it is appended to the caller's central.
  central += "PK\x01\x02" + u16(20) + common + u16(0) + u16(0) + u16(0) + u32(0) + u32(offset) + name;
  // The local header, then the name and data at once; the caller appends this to the body.
  return "PK\x03\x04" + common + name + data;
}

std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string body, central;
  // body.size() before the append is where this entry's local header will start.
  for (const auto& [name, data] : entries) body += StoredEntry(name, data, central, body.size());
  const auto u16 = [](std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  // End record: disks 0, the entry count twice, the central directory's size, then its offset (the
  // body's size, as it follows the body) and no comment.
  return body + central + "PK\x05\x06" + u16(0) + u16(0) + u16(entries.size()) + u16(entries.size()) +
         u16(central.size() & 0xFFFF) + u16(central.size() >> 16) + u16(body.size() & 0xFFFF) +
         u16(body.size() >> 16) + u16(0);
}

TEST_F(RepairCliTest, ArchivesGetTheirNamesInUtf8AndTheirDataAsItWas) {
  const std::string cp932 = "\x83\x74\x83\x40\x83\x43\x83\x8B.txt";  // ファイル.txt
  WriteFile(dir_ / "a.zip", Archive({{cp932, "first"}, {"plain.txt", "second"}}));
  const CliResult explained = Quornel("repair --explain a.zip");
  EXPECT_EQ(explained.status, 0);
  // One line per repaired name, giving the archive, the name as read, its repair and the encoding;
  // plain.txt needs none and has no line.
  EXPECT_EQ(explained.out, "a.zip\t\u00E2t\u00E2@\u00E2C\u00E2\u00EF.txt\tファイル.txt\tCP932\n");
  EXPECT_EQ(Quornel("repair --check a.zip").status, 1);
  // -o writes the repaired archive to a new file.
  const CliResult run = Quornel("repair a.zip -o fixed.zip");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string fixed = ReadFile(dir_ / "fixed.zip");
  EXPECT_NE(fixed.find("ファイル.txt"), std::string::npos);
  EXPECT_NE(fixed.find("first"), std::string::npos);
  EXPECT_EQ(Quornel("repair --check fixed.zip").status, 0) << "nothing is left to repair";
  // The check with unzip runs only where unzip is installed, in a UTF-8 locale.
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    const CliResult listed = Quornel("-t fixed.zip", "", "LC_ALL=C.UTF-8", "unzip");
    EXPECT_EQ(listed.status, 0) << listed.out;
    EXPECT_NE(listed.out.find("ファイル.txt"), std::string::npos) << listed.out;
  }
  // A damaged archive: a message, and no output file.
  std::string damaged = ReadFile(dir_ / "a.zip");
  // The end record here is 22 bytes, so dropping 10 cuts into it.
  damaged.resize(damaged.size() - 10);
  WriteFile(dir_ / "damaged.zip", damaged);
  const CliResult refused = Quornel("repair damaged.zip -o out.zip");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("damaged.zip"), std::string::npos) << refused.err;
  // A refused archive leaves no partial output behind.
  EXPECT_FALSE(fs::exists(dir_ / "out.zip"));
}

TEST_F(RepairCliTest, RenameRepairsGarbledNamesAndReadsNamesInCp932) {
  fs::create_directories(dir_ / "tree" / (kGarbled + "dir"));
  // A file under the garbled directory, with the same misread name the archive test shows.
  WriteFile(dir_ / "tree" / (kGarbled + "dir") / "\u00E2t\u00E2@\u00E2C\u00E2\u00EF.txt", "a");
  // The name is raw CP932 bytes, not UTF-8.
  WriteFile(dir_ / "tree" / "\x83\x74\x83\x40\x83\x43\x83\x8B" "2.txt", "b");
  WriteFile(dir_ / "tree" / "縺れる.txt", "c");
  // Without --apply, rename only reports, and nothing on disk changes.
  const CliResult dry = Quornel("rename --repair tree");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_TRUE(fs::exists(dir_ / "tree" / "縺れる.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "tree" / "こんにちはdir"));
  const CliResult applied = Quornel("rename --repair --apply tree");
  EXPECT_EQ(applied.status, 0) << applied.err;
  // Both the directory and the file inside it were renamed, so the file ends at the repaired path.
  EXPECT_TRUE(fs::exists(dir_ / "tree" / "こんにちはdir" / "ファイル.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "tree" / "ファイル2.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "tree" / "縺れる.txt")) << "a real word is no garbled name";
}

}  // namespace
}  // namespace quornel::testing
