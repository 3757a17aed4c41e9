// The project's .quornel.toml over the client's settings, found upward
// from each document's path, and read again when it changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "lsp/lsp_fixture.h"

namespace quornel::testing {
namespace {

namespace fs = std::filesystem;

class LspConfigTest : public LspTest {
 protected:
  void SetUp() override {
    LspTest::SetUp();
    // A space and Japanese in the folder's name: the URIs escape them.
    dir_ = fs::temp_directory_path() / ("quornel lsp \xE8\xA8\xAD\xE5\xAE\x9A-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    LspTest::TearDown();
    fs::remove_all(dir_);
  }

  std::string Uri(const std::string& relative) const { return FileUri((dir_ / relative).string()); }

  static std::vector<std::string> Codes(const json& diagnostics) {
    std::vector<std::string> codes;
    for (const json& d : diagnostics) codes.push_back(d["code"]);
    return codes;
  }

  fs::path dir_;
};

// か with a combining voiced mark (nfc), a half-width ｶ (hankaku-kana), 〜 (shift_jis).
const std::string kMixed = "\xE3\x81\x8B\xE3\x82\x99 \xEF\xBD\xB6 " + kWaveDash;

TEST_F(LspConfigTest, TheProjectsFileWinsOverTheClientsSettings) {
  WriteFile(dir_ / ".quornel.toml",
            "rules = [\"nfc\"]\nseverity = \"information\"\nexclude = [\"skip/**\"]\n"
            "[paths.\"vendor/**\"]\nrules = [\"hankaku-kana\"]\n");
  session_->Initialize({}, {{"rules", {"shift_jis"}}, {"severity", "error"}});
  const struct {
    std::string uri;
    std::vector<std::string> codes;
    int severity;
  } cases[] = {
      {Uri("\xE6\x96\x87\xE6\x9B\xB8 1.txt"), {"nfc"}, 3},
      {Uri("vendor/lib/a.txt"), {"hankaku-kana"}, 3},
      {Uri("skip/b.txt"), {}, 0},
      {kUri, {"shift_jis", "shift_jis"}, 1},  // no configuration above it: the client's settings
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    session_->Open(c.uri, kMixed);
    const json diagnostics = session_->Diagnostics(c.uri);
    EXPECT_EQ(Codes(diagnostics), c.codes) << diagnostics.dump();
    for (const json& d : diagnostics) EXPECT_EQ(d["severity"], c.severity);
  }

  // A configuration that does not parse: its error is the one diagnostic,
  // once the editor saves it.
  WriteFile(dir_ / ".quornel.toml", "rules = 5\n");
  session_->Notify("textDocument/didSave", {{"textDocument", {{"uri", Uri(".quornel.toml")}}}});
  const json broken = session_->Diagnostics(cases[0].uri);
  ASSERT_EQ(broken.size(), 1u) << broken.dump();
  EXPECT_EQ(broken[0]["range"], Range(0, 0, 0, 0));
  EXPECT_EQ(broken[0]["severity"], 1);
  EXPECT_NE(broken[0]["message"].get<std::string>().find(".quornel.toml:1"), std::string::npos) << broken.dump();

  // Mended outside the editor: the file watcher says so.
  WriteFile(dir_ / ".quornel.toml", "rules = [\"hankaku-kana\", \"nfc\"]\n");
  session_->Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", Uri(".quornel.toml")}, {"type", 2}}}}});
  const json mended = session_->Diagnostics(cases[0].uri);
  EXPECT_EQ(Codes(mended), (std::vector<std::string>{"nfc", "hankaku-kana"})) << mended.dump();
  EXPECT_EQ(mended[0]["severity"], 1) << "the client's severity where the file sets none";
  EXPECT_EQ(session_->Finish(), 0);
}

// é is in code page 1252 but not in 932.
TEST_F(LspConfigTest, ACodePageFromTheCommandLineWinsOverTheFiles) {
  WriteFile(dir_ / ".quornel.toml", "rules = [\"ansi\"]\ncodepage = 1252\n");
  const struct {
    const char* why;
    lsp::ServerOptions options;
    std::size_t findings;
  } cases[] = {
      {"the file's 1252 over the client's 932", {}, 0},
      {"932 from the command line", {.codePage = 932, .codePageChosen = true}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Restart(c.options);
    session_->Initialize({}, {{"codepage", 932}});
    session_->Open(Uri("a.txt"), "caf\xC3\xA9");
    EXPECT_EQ(session_->Diagnostics(Uri("a.txt")).size(), c.findings);
    EXPECT_EQ(session_->Finish(), 0);
  }
}

}  // namespace
}  // namespace quornel::testing
