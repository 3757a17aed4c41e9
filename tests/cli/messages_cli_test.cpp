// quornel in the user's language: the variables GNU programs read choose
// it, in their order; a Japanese locale the machine lacks still gets
// Japanese; help, errors and summaries are all said in it. And the pieces
// that make it: the order of the variables, values put into a message, and
// help wrapped where Japanese may break.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/help_format.h"
#include "cli/i18n.h"
#include "common/files.h"

namespace {

namespace fs = std::filesystem;
using quornel::testing::CliResult;
using quornel::testing::WriteFile;

// The catalogues the build made beside quornel's folder; none where
// msgfmt was missing, and quornel then speaks English only.
bool HaveCatalogues() {
  return fs::exists(fs::path(QUORNEL_EXE).parent_path().parent_path() / "locale/ja/LC_MESSAGES/quornel.mo");
}

// The four variables, each given (an empty one counts as unset, as it does
// for the C library), so the environment the tests run in plays no part.
std::string Environment(const std::string& language, const std::string& lcAll, const std::string& lcMessages,
                        const std::string& lang, const std::string& more = "") {
  return "LANGUAGE='" + language + "' LC_ALL='" + lcAll + "' LC_MESSAGES='" + lcMessages + "' LANG='" + lang +
         "' " + more;
}

// The columns a line takes on a terminal: the East Asian wide characters
// (kana, kanji, full-width forms) two each, half-width katakana one.
std::size_t Columns(const std::string& line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < line.size(); ++k) {
      c = c << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    }
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
    columns += wide ? 2 : 1;
    i += length;
  }
  return columns;
}

class MessagesCli : public quornel::testing::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (!HaveCatalogues()) GTEST_SKIP() << "no message catalogues were built (msgfmt is missing)";
    WriteFile(dir_ / "a.txt", "剝\n");
  }
};

TEST_F(MessagesCli, TheVariablesChooseTheLanguageAsGnuProgramsDo) {
  // A locale folder with no locale in it: the machine has no ja_JP.UTF-8,
  // as a fresh Debian has not.
  fs::create_directories(dir_ / "no-locales");
  const std::string noLocales = "LOCPATH='" + (dir_ / "no-locales").string() + "'";
  struct Row {
    std::string environment;
    bool japanese;
    const char* why;
  } const rows[] = {
      {Environment("", "", "", ""), false, "nothing set: English"},
      {Environment("", "", "", "C"), false, "the C locale"},
      {Environment("", "", "", "ja_JP.UTF-8"), true, "LANG"},
      {Environment("", "", "ja_JP.UTF-8", "C"), true, "LC_MESSAGES before LANG"},
      {Environment("", "C", "ja_JP.UTF-8", "ja_JP.UTF-8"), false, "LC_ALL before LC_MESSAGES"},
      {Environment("", "ja_JP.UTF-8", "C", "C"), true, "LC_ALL before LC_MESSAGES"},
      {Environment("ja", "", "", "C.UTF-8"), true, "LANGUAGE before the locale"},
      {Environment("en", "", "", "ja_JP.UTF-8"), false, "LANGUAGE before the locale"},
      {Environment("fr:ja", "", "", "C.UTF-8"), true, "LANGUAGE's list, the first language translated"},
      {Environment("ja", "", "", "C"), false, "LANGUAGE is not read in the C locale"},
      {Environment("ja", "", "", ""), false, "nor with no locale at all"},
      {Environment("", "", "", "ja_JP.UTF-8", noLocales), true, "LANG, its locale not installed"},
      {Environment("", "", "ja_JP.UTF-8", "C", noLocales), true, "LC_MESSAGES, its locale not installed"},
      {Environment("ja", "", "", "en_US.UTF-8", noLocales), true, "LANGUAGE, the locale not installed"},
      {Environment("ja", "", "", "C", noLocales), false, "LANGUAGE in the C locale, locales or not"},
  };
  for (const Row& row : rows) {
    const CliResult r = Quornel("check missing.txt a.txt", "", row.environment);
    EXPECT_EQ(r.status, 2) << row.environment;
    const std::string summary = row.japanese ? "指摘 1 件 (1 ファイル)、1 ファイルを検査、1 件が失敗\n"
                                             : "1 finding in 1 file; 1 checked, 1 failed\n";
    EXPECT_NE(r.err.find(summary), std::string::npos) << row.why << ": " << row.environment << "\n" << r.err;
    // The C library's message for the missing file comes in UTF-8 too (in
    // the C locale's character set it would be question marks).
    EXPECT_EQ(r.err.find('?'), std::string::npos) << row.why << "\n" << r.err;
  }
}

// Every command's help in Japanese: its headings translated, and every line
// within 79 columns, Japanese, which has no spaces, broken between its
// characters.
TEST_F(MessagesCli, HelpIsJapaneseAndFitsTheTerminal) {
  const std::string japanese = Environment("", "", "", "ja_JP.UTF-8");
  for (const std::string command : {"", "run", "check", "rename", "repair", "list", "table", "guess", "demo", "lsp"}) {
    const CliResult r = Quornel(command + " --help", "", japanese);
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind("使い方: quornel [--plugin PATH] [--codepage N]", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nオプション:\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\noptions:\n"), std::string::npos) << r.out;
    std::istringstream lines(r.out);
    std::string usage;
    std::getline(lines, usage);  // the usage line is as long as the command's words make it
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(Columns(line), quornel::cli::kHelpColumns) << command << ":\n" << line;
      // No line begins with a mark that closes what came before.
      EXPECT_NE(line.rfind("、", 0), 0u) << command << ":\n" << line;
      EXPECT_NE(line.rfind("。", 0), 0u) << command << ":\n" << line;
    }
  }
  EXPECT_NE(Quornel("--help", "", japanese).out.find("\nコマンド:\n"), std::string::npos);
  EXPECT_NE(Quornel("--help", "", Environment("", "", "", "C")).out.find("\ncommands:\n"), std::string::npos);
}

// What goes wrong is said in Japanese, whoever notices it: the parser of
// the command line (its messages said again with their details), a
// command's own checks, or the output encoding, whose message names the
// character as Japanese users know it.
TEST_F(MessagesCli, ErrorsAreJapanese) {
  const std::string japanese = Environment("", "", "", "ja_JP.UTF-8");
  WriteFile(dir_ / "wave.txt", "〜\n");
  struct Row {
    std::string args;
    int status;
    std::string said;
  } const rows[] = {
      {"check --frob a.txt", 2, "quornel: check: 不明なオプション --frob です (使い方は quornel check --help)\n"},
      {"frobnicate", 2, "quornel: 不明なコマンド frobnicate です (使い方は quornel --help)\n"},
      {"run", 2, "quornel: run: FILTER を指定してください (使い方は quornel run --help)\n"},
      {"run 0 a.txt -o", 2, "quornel: run: -o には値が必要です"},
      {"list a.txt", 2, "quornel: list: 余分な引数 a.txt があります"},
      {"run 0 -i -o out.txt a.txt", 2, "quornel: run: --output と --in-place は同時に指定できません"},
      {"rename --apply=maybe a.txt", 2, "quornel: rename: --apply に値 maybe は指定できません"},
      {"run 99 a.txt", 2, "quornel: 不明なフィルタ 99 です (番号 0-9 か短い名前で指定してください。一覧は quornel list)"},
      {"--codepage x list", 2, "quornel: --codepage にはコードページ番号 (932 など) を指定してください。x は使えません"},
      {"check --format xml a.txt", 2, "quornel: check: 不明な形式 xml です (text、json、github、sarif)"},
      {"rename nfc", 2, "quornel: rename: PATH を指定してください (使い方は quornel rename --help)"},
      {"run --output-encoding cp932 --errors strict nfc wave.txt", 1,
       "wave.txt: 1 行 1 桁: 〜 U+301C 波ダッシュ: コードページ 932 にない文字です (--errors strict)"},
  };
  for (const Row& row : rows) {
    const CliResult r = Quornel(row.args, "", japanese);
    EXPECT_EQ(r.status, row.status) << row.args;
    EXPECT_NE(r.err.find(row.said), std::string::npos) << row.args << ":\n" << r.err;
  }
}

// --- The pieces ---------------------------------------------------------------

TEST(AskedLanguage, FollowsGnuGettextsOrder) {
  using quornel::cli::AskedLanguage;
  struct Row {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::string asked;
  } const rows[] = {
      {nullptr, nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", "ja_JP.UTF-8"},
      {nullptr, nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "ja_JP.UTF-8"},
      {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8"},
      {nullptr, "", "", "ja_JP.UTF-8", "ja_JP.UTF-8"},  // empty is unset
      {"ja:en", nullptr, nullptr, "en_US.UTF-8", "ja:en"},
      {"ja", "C", nullptr, "ja_JP.UTF-8", "C"},  // LANGUAGE is not read in the C locale
      {"ja", nullptr, nullptr, "POSIX", "POSIX"},
      {"ja", nullptr, nullptr, nullptr, ""},
      {"", nullptr, nullptr, "ja_JP.UTF-8", "ja_JP.UTF-8"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AskedLanguage(row.language, row.lcAll, row.lcMessages, row.lang), row.asked)
        << (row.language ? row.language : "-") << " " << (row.lcAll ? row.lcAll : "-") << " "
        << (row.lcMessages ? row.lcMessages : "-") << " " << (row.lang ? row.lang : "-");
  }
}

TEST(Format, PutsEachValueWhereItsNumberStands) {
  using quornel::cli::Format;
  EXPECT_EQ(Format("{0}: {1} findings", "a.txt", 3), "a.txt: 3 findings");
  EXPECT_EQ(Format("{1} のうち {0}", "x", std::size_t{12}), "12 のうち x");  // reordered
  EXPECT_EQ(Format("{0}{0}", "ab"), "abab");
  // Braces that are no value's stay: {2} beyond those given, a name, a lone one.
  EXPECT_EQ(Format("{2} {a} { {0", "x"), "{2} {a} { {0");
}

TEST(Wrap, BreaksJapaneseBetweenCharactersButNotBeforeClosingMarks) {
  using quornel::cli::Wrap;
  // English breaks at spaces only.
  EXPECT_EQ(Wrap("aaa bbb ccc", 7), "aaa bbb\nccc");
  EXPECT_EQ(Wrap("aaaaaaaaaa bb", 4), "aaaaaaaaaa\nbb");
  // Five characters of two columns each in 8 columns: four, then one; a
  // comma or a full stop goes with the character before it.
  EXPECT_EQ(Wrap("あいうえお", 8), "あいうえ\nお");
  EXPECT_EQ(Wrap("あいう、えお", 6), "あい\nう、え\nお");
  EXPECT_EQ(Wrap("あいうえ。", 8), "あいう\nえ。");
  // An opening bracket stays with what it opens; a word in Latin letters
  // stays whole.
  EXPECT_EQ(Wrap("あいう「え」", 8), "あいう\n「え」");
  EXPECT_EQ(Wrap("あい--fix を", 8), "あい\n--fix を");
}

}  // namespace
