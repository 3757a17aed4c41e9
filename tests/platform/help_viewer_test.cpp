// The help viewer stand-in: topics found by the user's language and shown
// on the display the terminal dialog lends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/help_display.h"
#include "platform/testing.h"
#include "platform/winapi.h"

namespace quornel::platform {
namespace {

// Stands in for a terminal display by recording each topic path it is asked to show and reporting
// success, so the test can see exactly what HtmlHelpW handed on.
class Recorder final : public HelpDisplay {
 public:
  bool ShowTopic(const std::string& path) override {
    shown.push_back(path);
    return true;
  }
  std::vector<std::string> shown;
};

// A help file with topic 305 in both languages and topic 7 in Japanese only.
class HelpViewer : public ::testing::Test {
 protected:
  // Builds a directory named Quornel.chm under a per-process temporary directory, with one file
  // per topic named context.language.txt. Also saves and then unsets the three locale variables,
  // so each case starts with none of them set.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quornel_help_" + std::to_string(::getpid())) / "Quornel.chm";
    std::filesystem::create_directories(dir_);
    for (const char* name : {"305.ja.txt", "305.en.txt", "7.ja.txt"}) std::ofstream(dir_ / name) << name;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    // Copies each char of the native path into one UTF-16 unit to form the help file name passed
    // to the code under test.
    file_ = std::u16string(dir_.native().begin(), dir_.native().end());
  }
  // Clearing the display keeps later tests from seeing this test's recorder. The whole per-process
  // parent directory is removed, and each saved variable is restored, or unset again if it was
  // absent before.
  void TearDown() override {
    SetHelpDisplay(nullptr);
    std::filesystem::remove_all(dir_.parent_path());
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  // Builds the full path that FindHelpTopic is expected to return for a topic file name.
  std::string Topic(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::u16string file_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(HelpViewer, TopicLanguageFollowsTheUsersLocale) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    DWORD context;
    const char* expected;  // nullptr: no topic
  };
  // The rows show that LC_ALL is read before LC_MESSAGES and LC_MESSAGES before LANG. With nothing
  // set, English is chosen; a topic found only in the other language is returned instead; and a
  // context with no file at all gives an empty string.
  const Case cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", 305, "305.ja.txt"},
      {nullptr, nullptr, "en_US.UTF-8", 305, "305.en.txt"},
      {nullptr, nullptr, nullptr, 305, "305.en.txt"},
      {"C", nullptr, "ja_JP.UTF-8", 305, "305.en.txt"},      // LC_ALL decides first
      {"", "ja_JP", "en_US", 305, "305.ja.txt"},               // an empty variable does not count
      {nullptr, nullptr, "en_US.UTF-8", 7, "7.ja.txt"},        // the other language stands in
      {nullptr, nullptr, "ja_JP.UTF-8", 8, nullptr},
  };
  for (const Case& c : cases) {
    // The trace names the LANG value, or "-" when it is unset, together with the context, since
    // several rows share a language.
    SCOPED_TRACE(std::string(c.lang ? c.lang : "-") + " " + std::to_string(c.context));
    const auto set = [](const char* name, const char* value) {
      if (value) ::setenv(name, value, 1);
      else ::unsetenv(name);
    };
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    EXPECT_EQ(FindHelpTopic(file_, c.context), c.expected ? Topic(c.expected) : "");
  }
  // An empty help file name finds no topic, whatever the context.
  EXPECT_EQ(FindHelpTopic(u"", 305), "");
}

TEST_F(HelpViewer, HelpContextShowsTheTopicOnlyWhereThereIsADisplay) {
  ::setenv("LANG", "ja_JP.UTF-8", 1);
  // With no display set, even a topic that exists is not shown, and the call returns null.
  EXPECT_EQ(HtmlHelpW(nullptr, file_.c_str(), HH_HELP_CONTEXT, 305), nullptr) << "no terminal: nothing shown";

  Recorder recorder;
  SetHelpDisplay(&recorder);
  EXPECT_NE(HtmlHelpW(nullptr, file_.c_str(), HH_HELP_CONTEXT, 305), nullptr);
  // An unknown context, a null file name and an empty file name each return null without reaching
  // the display, so the recorder ends with only the one Japanese topic.
  EXPECT_EQ(HtmlHelpW(nullptr, file_.c_str(), HH_HELP_CONTEXT, 999), nullptr);
  EXPECT_EQ(HtmlHelpW(nullptr, nullptr, HH_HELP_CONTEXT, 305), nullptr);
  EXPECT_EQ(HtmlHelpW(nullptr, u"", HH_HELP_CONTEXT, 305), nullptr);
  EXPECT_EQ(recorder.shown, (std::vector<std::string>{Topic("305.ja.txt")}));
}

}  // namespace
}  // namespace quornel::platform
