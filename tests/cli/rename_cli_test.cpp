// quornel rename: names repaired in a real tree, deepest first, without
// following links or replacing a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "common/files.h"

namespace quornel::testing {
namespace {

namespace fs = std::filesystem;

// Decomposed and composed spellings of the same names.
const std::string kKaD = "\u304B\u3099";  // か + combining voiced mark
const std::string kGa = "\u304C";         // が

class RenameCliTest : public CliTest {
 protected:
  // Every path under `root` (links not followed), relative, sorted, a line each.
  std::string Tree(const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / root)) {
      paths.push_back(entry.path().lexically_relative(dir_).string());
    }
    std::sort(paths.begin(), paths.end());
    std::string out;
    for (const std::string& path : paths) out += path + "\n";
    return out;
  }
};

TEST_F(RenameCliTest, RepairsADecomposedTreeDeepestFirstAndLeavesLinksUnfollowed) {
  fs::create_directories(dir_ / "outside");
  WriteFile(dir_ / "outside" / (kKaD + ".txt"), "outside");
  fs::create_directories(dir_ / "tree" / (kKaD + "ぞく") / (kKaD + "っこう"));
  WriteFile(dir_ / "tree" / (kKaD + "ぞく") / (kKaD + "っこう") / (kKaD + ".txt"), "deep");
  WriteFile(dir_ / "tree" / (kKaD + "ぞく") / "plain.txt", "plain");
  fs::create_directory_symlink("../outside", dir_ / "tree" / ("link" + kKaD));
  WriteFile(dir_ / ("top" + kKaD), "named itself");  // a path given is renamed too
  const std::string before = Tree("tree");

  const std::string lines =
      "tree/か\\u3099ぞく/か\\u3099っこう/か\\u3099.txt -> tree/か\\u3099ぞく/か\\u3099っこう/が.txt\n"
      "tree/か\\u3099ぞく/か\\u3099っこう -> tree/か\\u3099ぞく/がっこう\n"
      "tree/linkか\\u3099 -> tree/linkが\n"
      "tree/か\\u3099ぞく -> tree/がぞく\n"
      "topか\\u3099 -> topが\n";
  auto prefixed = [&](const std::string& prefix) {
    std::string out;
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at) + 1;
      out += prefix + lines.substr(at, end - at);
      at = end;
    }
    return out;
  };

  const CliResult dry = Quornel("rename nfc tree 'top" + kKaD + "'");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, prefixed("rename: "));
  EXPECT_EQ(Tree("tree"), before);
  EXPECT_TRUE(fs::exists(dir_ / ("top" + kKaD)));

  const CliResult applied = Quornel("rename nfc --apply tree 'top" + kKaD + "'");
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.out, prefixed("renamed: "));
  EXPECT_EQ(Tree("tree"), "tree/link" + kGa + "\n" +
                              "tree/" + kGa + "ぞく\n" +
                              "tree/" + kGa + "ぞく/plain.txt\n" +
                              "tree/" + kGa + "ぞく/" + kGa + "っこう\n" +
                              "tree/" + kGa + "ぞく/" + kGa + "っこう/" + kGa + ".txt\n");
  EXPECT_EQ(ReadFile(dir_ / "tree" / (kGa + "ぞく") / (kGa + "っこう") / (kGa + ".txt")), "deep");
  EXPECT_EQ(ReadFile(dir_ / ("top" + kGa)), "named itself");
  // The link was renamed itself; what it points to was neither entered nor changed.
  const fs::path link = dir_ / "tree" / ("link" + kGa);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../outside");
  EXPECT_EQ(ReadFile(dir_ / "outside" / (kKaD + ".txt")), "outside");

  const CliResult again = Quornel("rename nfc --apply tree");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "");
}

// A folder given with a trailing slash: its entries are named under it with
// one slash, as they would be without it.
TEST_F(RenameCliTest, AFolderGivenWithATrailingSlashNamesEntriesWithOneSlash) {
  fs::create_directories(dir_ / "d");
  WriteFile(dir_ / "d" / ("ka" + kKaD), "x");
  const CliResult r = Quornel("rename nfc d/");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "rename: d/kaか\\u3099 -> d/kaが\n");
}

// A decomposed name beside its composed twin, and two names that both
// compose to Å (the Angstrom sign and A + ring): nothing is replaced.
TEST_F(RenameCliTest, ClashesLeaveEveryFileAsItWas) {
  fs::create_directories(dir_ / "d");
  const std::vector<std::pair<std::string, std::string>> files = {
      {kGa + ".txt", "composed"},
      {kKaD + ".txt", "decomposed"},
      {"\u212B", "angstrom sign"},
      {"A\u030A", "A and ring"},
  };
  for (const auto& [name, text] : files) WriteFile(dir_ / "d" / name, text);
  for (const char* mode : {"", "--apply "}) {
    SCOPED_TRACE(mode);
    const CliResult result = Quornel(std::string("rename nfc ") + mode + "d");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("d/か\\u3099.txt: d/が.txt exists; left alone"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("d/A\\u030A: another name here becomes d/Å too"), std::string::npos)
        << result.err;
    for (const auto& [name, text] : files) EXPECT_EQ(ReadFile(dir_ / "d" / name), text) << name;
    EXPECT_FALSE(fs::exists(dir_ / "d" / "\u00C5"));
  }
}

TEST_F(RenameCliTest, NamesThatAreNotUtf8NeedTheirEncoding) {
  fs::create_directories(dir_ / "old");
  const std::string gasu = "\x83\x4B\x83\x58.txt";  // ガス.txt in Shift_JIS
  WriteFile(dir_ / "old" / gasu, "x");

  const CliResult left = Quornel("rename nfc --apply old");
  EXPECT_EQ(left.status, 1);
  EXPECT_NE(left.err.find("old/\\x83K\\x83X.txt: the name is not valid UTF-8"), std::string::npos)
      << left.err;
  EXPECT_TRUE(fs::exists(dir_ / "old" / gasu));

  const CliResult repaired = Quornel("rename nfc --apply --name-encoding shift_jis old");
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_EQ(repaired.out, "renamed: old/\\x83K\\x83X.txt -> old/ガス.txt\n");
  EXPECT_EQ(Tree("old"), "old/ガス.txt\n");
}

TEST_F(RenameCliTest, RefusesWhatItCannotDo) {
  const CliResult missing = Quornel("rename nfc missing");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "quornel: rename: missing: No such file or directory\n");

  const CliResult dialog = Quornel("rename sjis-replace .");
  EXPECT_EQ(dialog.status, 2);
  EXPECT_NE(dialog.err.find("asks in a dialog"), std::string::npos) << dialog.err;
}

}  // namespace
}  // namespace quornel::testing
