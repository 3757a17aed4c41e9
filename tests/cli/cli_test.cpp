// quornel as a user runs it: the built executable, real files, exit status
// and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "common/files.h"

namespace {

using quornel::testing::ReadFile;
using quornel::testing::WriteFile;

namespace fs = std::filesystem;

using Result = quornel::testing::CliResult;
// An empty subclass of CliTest: its suite name, Cli, goes into the directory name SetUp builds, so
// these tests never share a directory with another suite's.
class Cli : public quornel::testing::CliTest {};

TEST_F(Cli, ListShowsTheTenFilters) {
  const Result r = Quornel("list");
  ASSERT_EQ(r.status, 0) << r.err;
  // list prints each filter as its index, two spaces and its name, then its description on the
  // next line after three spaces; the checks match that layout for filters 0 and 9.
  EXPECT_NE(r.out.find("0  cp932\n   CP932互換文字変換"), std::string::npos);
  EXPECT_NE(r.out.find("JISX0213 ⇒ JISX0208"), std::string::npos);
  EXPECT_NE(r.out.find("9  sjis-replace\n   ShiftJIS指定置換"), std::string::npos);
}

TEST_F(Cli, VersionShowsThePluginsVersionResource) {
  const Result r = Quornel("--version");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Ver5.0u"), std::string::npos);
  EXPECT_NE(r.out.find("file version 5.0.0.2, product version 5.0"), std::string::npos);
  EXPECT_NE(r.out.find("Unicode補正フィルタ (Unicode版)"), std::string::npos);
}

TEST_F(Cli, RunFiltersStandardInputAndFilesByIndexOrName) {
  struct Row {
    std::string filter;
    std::string input;
    std::string expected;
  };
  // Rows name their filter by index or by name, so both ways of choosing a filter are exercised.
  const Row rows[] = {
      {"0", "9時〜17時−5\n", "9時〜17時－5\n"},
      {"cp932", "剝離\n", "剥離\n"},
      {"jisx0208", "〜\n", "～\n"},
      {"5", "叱責\n", "𠮟責\n"},
      {"nfd", "が", "か\xE3\x82\x99"},
      {"nfc", "か\xE3\x82\x99", "が"},
      {"sjis-auto", "é¥〜\n", "e\\〜\n"},
  };
  // Each row runs twice: once from standard input to standard output, once from in.txt to out.txt
  // through -o. in.txt and out.txt are rewritten by each row, so a row never sees the one before
  // it.
  for (const Row& row : rows) {
    Result r = Quornel("run " + row.filter, row.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, row.expected) << row.filter;
    WriteFile(dir_ / "in.txt", row.input);
    // The input argument is empty here, so standard input is /dev/null and in.txt is the only text
    // quornel can read.
    r = Quornel("run " + row.filter + " in.txt -o out.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), row.expected) << row.filter;
  }
}

TEST_F(Cli, ManySmallPiecesGiveTheWholeTextsResult) {
  std::string text;
  // Each of the 300 lines mixes characters the filters rewrite with an emoji outside the Basic
  // Multilingual Plane, so small pieces have edges falling inside many of them.
  for (int i = 0; i < 300; ++i) text += "行" + std::to_string(i) + "：か\xE3\x82\x99〜−剝😀é\n";
  WriteFile(dir_ / "in.txt", text);
  for (const char* filter : {"0", "4", "5", "6", "7", "8"}) {
    const Result whole = Quornel(std::string("run ") + filter + " in.txt");
    // This run differs from the first only by QUORNEL_PIECE_UNITS=7 in its environment, and its
    // output must equal the first's for each listed filter; only the first run's status is
    // asserted.
    const Result pieces =
        Quornel(std::string("run ") + filter + " in.txt", "", "QUORNEL_PIECE_UNITS=7");
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(pieces.out, whole.out) << filter;
  }
}

TEST_F(Cli, EncodingsConvertOnTheWayInAndOut) {
  WriteFile(dir_ / "in16.txt", std::string("\xFF\xFE\x1C\x30\n\x00", 6));
  Result r = Quornel("run jisx0208 in16.txt --input-encoding utf-16 --output-encoding utf-16be");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("\xFF\x5E\x00\n", 4));
  WriteFile(dir_ / "sjis.txt", "\x82\xA0\x81\x60\n");
  // ansi is given with no --codepage, so the code page quornel uses by default decides how the
  // file reads.
  r = Quornel("run 8 sjis.txt --input-encoding ansi");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "あ～\n");
  // --codepage stands before the command and sets the page that ansi output uses; each of the two
  // characters comes out as a single byte.
  r = Quornel("--codepage 1252 run 8 --output-encoding ansi", "é€\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\xE9\x80\n");
}

TEST_F(Cli, BadInputIsRefusedWithFileAndOffsetAndNothingIsOverwritten) {
  // Offset 14 is the byte after "bad ": "good line\n" is 10 bytes and "bad " 4 more. Likewise the
  // NUL in "ab\0c" below sits at offset 2.
  WriteFile(dir_ / "bad.txt", "good line\nbad \xFF byte\n");
  WriteFile(dir_ / "out.txt", "precious");
  // out.txt already holds text, and a refused input must leave it as it was.
  Result r = Quornel("run 0 bad.txt -o out.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.txt: ill-formed UTF-8 at byte offset 14"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), "precious");

  WriteFile(dir_ / "nul.txt", std::string("ab\0c", 4));
  r = Quornel("run 0 --in-place nul.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nul.txt: NUL character at byte offset 2"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "nul.txt"), std::string("ab\0c", 4));
  // Six entries: stdin, stdout and stderr, which every Quornel call creates, plus bad.txt, out.txt
  // and nul.txt. A seventh would be a file left behind by --in-place.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6)
      << "no temporary file is left behind";
}

TEST_F(Cli, InPlaceReplacesEachFile) {
  WriteFile(dir_ / "a.txt", "剝\n");
  WriteFile(dir_ / "b.txt", "頰\n");
  // Both files after -i are taken as in-place targets, and each must be replaced.
  const Result r = Quornel("run 4 -i a.txt b.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "剥\n");
  EXPECT_EQ(ReadFile(dir_ / "b.txt"), "頬\n");
}

TEST_F(Cli, EachMistakeHasItsOwnMessage) {
  struct Row {
    std::string args;
    int status;
    std::string message;
  };
  // Status 1 marks a failure met while running (a missing file, a plug-in that does not load,
  // unreadable input), and 2 a wrong command line (unknown filter, encoding or command).
  const Row rows[] = {
      {"run 0 missing.txt", 1, "missing.txt: No such file or directory"},
      {"run 12", 2, "unknown filter 12"},
      {"run nfkc", 2, "unknown filter nfkc"},
      {"--plugin ./nowhere.so list", 1, "cannot load the plug-in ./nowhere.so"},
      {"run 0 --input-encoding latin0", 2, "unknown encoding latin0"},
      {"frobnicate", 2, "unknown command frobnicate"},
      // Input the encoding given cannot read says which one reads it.
      {"run 0 sjis.txt", 1,
       "sjis.txt: ill-formed UTF-8 at byte offset 0; it reads as shift_jis (--input-encoding shift_jis, or auto)"},
  };
  // これは日本語の文章です。 in Shift_JIS.
  WriteFile(dir_ / "sjis.txt", "\x82\xB1\x82\xEA\x82\xCD\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xC5"
                                "\x82\xB7\x81\x42\n");
  // sjis.txt is written before the loop, but only the last row reads it. missing.txt is never
  // created.
  for (const Row& row : rows) {
    const Result r = Quornel(row.args);
    EXPECT_EQ(r.status, row.status) << row.args;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.args << ": " << r.err;
  }
}

TEST_F(Cli, Filter9ReplacesFromTheTableAndCountsWhatItCouldNotAsk) {
  fs::create_directories(dir_ / "t");
  // Remembered: the wave dash becomes a full-width tilde, the heart stays.
  WriteFile(dir_ / "t" / "Quornel_SJIS.tbl",
        std::string("\xFF\xFE\x1C\x30\x5E\xFF\r\0\n\0\x65\x26\x65\x26\r\0\n\0", 18));
  // Of the input's characters, only U+263A and U+00E9 have no entry in the table, and the message
  // reports 2.
  Result r = Quornel("run 9 --table-dir t", "a\u301Cb\u2665c\u263A\u00E9\n", "QUORNEL_NO_TTY=1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a\uFF5Eb\u2665c\u263A\u00E9\n");
  EXPECT_NE(r.err.find("2 unit(s) the ANSI code page cannot show were left unchanged"),
            std::string::npos)
      << r.err;
  // table reads the same --table-dir and lists the two entries, one of them kept as it is.
  r = Quornel("table --table-dir t");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 entries"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("U+301C \u301C  ->  \uFF5E  (U+FF5E)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("U+2665 \u2665  ->  (kept as it is)"), std::string::npos) << r.out;
}

TEST_F(Cli, DemoShowsEachFilterOnTheSample) {
  const Result r = Quornel("demo");
  ASSERT_EQ(r.status, 0) << r.err;
  // Filter labels take the form [index] name, and characters appear as U+ and their hex code.
  for (const char* expected : {"[0] cp932", "[7] nfd", "[8] sjis-auto", "U+301C", "U+5265"}) {
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
  }
}

// Each command's --help (and -h, and `quornel help COMMAND`) prints its
// usage and every argument and option it takes on standard output, status 0.
TEST_F(Cli, EachCommandsHelpNamesWhatItTakes) {
  struct Row {
    std::string command;  // empty: quornel itself
    std::vector<std::string> named;
  };
  // The top-level help lists each command on its own line after two spaces, hence the "\n  list "
  // form.
  const Row rows[] = {
      {"", {"--plugin PATH", "--codepage N", "--version", "-h, --help", "\n  list ", "\n  run ",
            "\n  check ", "\n  rename ", "\n  repair ", "\n  table ", "\n  guess ", "\n  demo ", "\n  lsp ",
            "9 sjis-replace"}},
      {"list", {"-h, --help"}},
      {"run", {"run [OPTIONS] FILTER [FILE...]", "-o, --output FILE", "-i, --in-place",
               "--input-encoding E", "--output-encoding E", "--table-dir DIR", "--no-progress",
               "9 sjis-replace"}},
      {"check", {"check [OPTIONS] [PATH...]", "--rule R", "--format F", "--input-encoding E",
                 "--stdin-filename NAME", "--fix", "--diff", "--config FILE", "--no-config",
                 "spacing-marks", ".quornel.toml"}},
      {"rename", {"rename [OPTIONS] [FILTER] [PATH...]", "--apply", "--repair", "--name-encoding E"}},
      {"repair", {"repair [OPTIONS] [FILE...]", "-o, --output FILE", "-i, --in-place", "--input-encoding E",
                  "--explain", "--diff", "--check", "--min-confidence P", "ZIP archive"}},
      {"table", {"--table-dir DIR"}},
      {"guess", {"guess [FILE...]"}},
      {"demo", {"demo [FILE]"}},
      {"lsp", {"--stdio"}},
  };
  for (const Row& row : rows) {
    const Result r = Quornel(row.command + " --help");
    EXPECT_EQ(r.status, 0) << row.command;
    EXPECT_EQ(r.err, "") << row.command;
    // rfind at position 0 tests only for a prefix. With the empty command, the arguments are just
    // " --help", and the prefix must end in the space after [--codepage N].
    EXPECT_EQ(r.out.rfind("usage: quornel [--plugin PATH] [--codepage N] " + row.command, 0), 0u)
        << r.out;
    for (const std::string& name : row.named) {
      EXPECT_NE(r.out.find(name), std::string::npos) << row.command << ": " << name << "\n" << r.out;
    }
    // -h and `help COMMAND` must print exactly what --help printed; for the empty command, that is
    // a bare `help`.
    EXPECT_EQ(Quornel(row.command + " -h").out, r.out) << row.command;
    EXPECT_EQ(Quornel("help " + row.command).out, r.out) << row.command;
  }
}

// A usage error ends quornel with status 2 and a message naming what is
// wrong before anything is read or written.
TEST_F(Cli, UsageErrorsExitTwoBeforeTouchingAFile) {
  struct Row {
    std::string args;
    std::vector<std::string> said;  // each on standard error
  };
  const Row rows[] = {
      {"", {"usage: quornel", "commands:"}},  // no command: the usage
      {"frobnicate a.txt", {"quornel: unknown command frobnicate", "quornel --help"}},
      {"run 0 a.txt --frob", {"quornel: run: unknown option --frob", "quornel run --help"}},
      {"--frob check a.txt", {"unknown option --frob"}},
      {"list a.txt", {"quornel: list: unexpected argument a.txt"}},
      {"demo a.txt a.txt", {"quornel: demo: unexpected argument a.txt"}},
      {"run 0 a.txt -o", {"quornel: run: -o needs a value"}},
      {"check a.txt --rule", {"quornel: check: --rule needs a value"}},
      {"run 0 a.txt --plugin", {"--plugin needs a value"}},
      {"run", {"quornel: run: FILTER is required"}},
      {"rename nfc", {"quornel: rename: PATH is required"}},
      {"run 0 -i -o out.txt a.txt", {"quornel: run: ", "--in-place", "--output"}},
      {"check --config a.toml --no-config a.txt", {"quornel: check: ", "--config", "--no-config"}},
      {"--codepage x run 0 -i a.txt", {"--codepage needs a code page number such as 932"}},
      {"check --format xml --fix a.txt", {"unknown format xml"}},
      // Every value given is checked, not only the last one, which counts.
      {"run 0 --input-encoding latin0 --input-encoding utf-8 -i a.txt", {"unknown encoding latin0"}},
  };
  // a.txt exists so that rows naming it would find it. Every row must leave it unchanged and must
  // never create out.txt.
  WriteFile(dir_ / "a.txt", "剝\n");
  for (const Row& row : rows) {
    const Result r = Quornel(row.args);
    EXPECT_EQ(r.status, 2) << row.args;
    // Usage errors write only to standard error.
    EXPECT_EQ(r.out, "") << row.args;
    for (const std::string& said : row.said) {
      EXPECT_NE(r.err.find(said), std::string::npos) << row.args << ": " << said << "\n" << r.err;
    }
    EXPECT_EQ(ReadFile(dir_ / "a.txt"), "剝\n") << row.args;
    EXPECT_FALSE(fs::exists(dir_ / "out.txt")) << row.args;
  }
}

// Where words may stand: --plugin and --codepage after the command, a file
// named like a command, one beginning with - after --, a value given twice
// (the last counts).
TEST_F(Cli, WordsAreReadWhereverTheyStand) {
  // Files named list, check and -x.txt hold the same decomposed text. If a command name or a
  // leading dash were not taken as a file name, a line would be missing or the run would fail.
  for (const char* name : {"list", "check", "-x.txt"}) WriteFile(dir_ / name, "か\xE3\x82\x99\n");
  struct Row {
    std::string args;
    std::string input;
    std::string expected;
  };
  // --codepage after the command still applies. Of two --output-encoding or --input-encoding
  // values, the later counts, so utf-8 and auto read and write these UTF-8 files unchanged.
  const Row rows[] = {
      {"run nfc list", "", "が\n"},
      {"run nfc list check", "", "が\nが\n"},
      {"run nfc -- -x.txt", "", "が\n"},
      {"run 8 --output-encoding ansi --codepage 1252", "é€\n", "\xE9\x80\n"},
      {"run nfc --output-encoding utf-16be --output-encoding utf-8 list", "", "が\n"},
      {"run nfc --input-encoding utf-16le --input-encoding auto list", "", "が\n"},
  };
  for (const Row& row : rows) {
    const Result r = Quornel(row.args, row.input);
    EXPECT_EQ(r.status, 0) << row.args << ": " << r.err;
    EXPECT_EQ(r.out, row.expected) << row.args;
  }
  // --plugin after the file name is still read as the option: the load fails with status 1, as it
  // does when the option stands before the command.
  const Result plugin = Quornel("run nfc list --plugin ./nowhere.so");
  EXPECT_EQ(plugin.status, 1);
  EXPECT_NE(plugin.err.find("cannot load the plug-in ./nowhere.so"), std::string::npos) << plugin.err;
}

// check's options reach it: the configuration found, given or refused,
// --codepage over the configuration's, --diff writing nothing, --fix writing.
TEST_F(Cli, CheckOptionsChooseTheConfigurationAndWhatIsWritten) {
  // quornel runs in the test directory, so check finds .quornel.toml there unless --no-config or
  // --config says otherwise.
  WriteFile(dir_ / ".quornel.toml", "rules = [\"ansi\"]\ncodepage = 1252\n");
  WriteFile(dir_ / "other.toml", "rules = [\"jisx0213-to-0208\"]\n");
  WriteFile(dir_ / "a.txt", "剝\n");
  struct Row {
    std::string args;
    std::string said;  // on standard output
    std::string after;  // a.txt afterwards
  };
  const Row rows[] = {
      {"check a.txt", "a.txt:1:1: ansi: 剝 U+525D", "剝\n"},
      {"check a.txt --codepage 932", "(code page 932 has", "剝\n"},
      {"check --no-config a.txt", "a.txt:1:1: shift_jis: 剝 U+525D", "剝\n"},
      {"check --config other.toml a.txt", "a.txt:1:1: jisx0213-to-0208: 剝 U+525D", "剝\n"},
      {"check --config other.toml --diff a.txt", "-剝\n+剥\n", "剝\n"},
      {"check --config other.toml --fix a.txt", "", "剥\n"},
  };
  for (const Row& row : rows) {
    const Result r = Quornel(row.args);
    // Only a usage error (status 2) is ruled out, since check's status may depend on what it
    // found.
    EXPECT_NE(r.status, 2) << row.args << ": " << r.err;
    EXPECT_NE(r.out.find(row.said), std::string::npos) << row.args << ": " << r.out;
    // Only the --fix row changes a.txt; --diff prints the change and leaves the file as it was.
    EXPECT_EQ(ReadFile(dir_ / "a.txt"), row.after) << row.args;
  }
  // A --config file that does not exist counts as a usage error.
  const Result missing = Quornel("check --config nowhere.toml a.txt");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("nowhere.toml"), std::string::npos) << missing.err;
}

// lsp serves on standard input and output: initialize is answered with the
// server's capabilities, shutdown then exit ends it with status 0; input
// that ends before exit, with status 1.
TEST_F(Cli, LspAnswersOnStandardInputAndOutput) {
  std::string input;
  for (const std::string message : {
           R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})",
           R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})",
           R"({"jsonrpc":"2.0","method":"exit"})",
       }) {
    // Each message gets a header giving its length in bytes, a blank line, then the body. The
    // bodies are ASCII, so size() counts bytes and characters alike.
    input += "Content-Length: " + std::to_string(message.size()) + "\r\n\r\n" + message;
  }
  const Result r = Quornel("lsp --stdio", input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(R"("id":1)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("capabilities")"), std::string::npos) << r.out;
  // Searching from position 1 skips the first header and finds the second, so only the initialize
  // message is sent. The input then ends without exit, and the status is 1.
  EXPECT_EQ(Quornel("lsp", input.substr(0, input.find("Content-Length", 1))).status, 1);
  // A plug-in that fails to load must end the server before it writes any answer.
  const Result plugin = Quornel("--plugin ./nowhere.so lsp", input);
  EXPECT_EQ(plugin.status, 1);
  EXPECT_EQ(plugin.out, "");
  EXPECT_NE(plugin.err.find("cannot load the plug-in ./nowhere.so"), std::string::npos) << plugin.err;
}

}  // namespace

namespace quornel::cli {
namespace {

class PluginPathCli : public quornel::testing::CliTest {};

// A folder name need not be UTF-8: the plug-in loads from a Latin-1 one.
TEST_F(PluginPathCli, ThePlugInLoadsFromAFolderWhoseNameIsNotUtf8) {
  // The byte 0xE9 alone is not valid UTF-8. The single quotes in the shell command pass the path
  // to quornel byte for byte.
  const std::filesystem::path folder = dir_ / "caf\xE9";
  std::filesystem::create_directories(folder);
  // QUORNEL_PLUGIN_PATH is the built plug-in. Copying it into the new folder makes the load go
  // through the non-UTF-8 name.
  std::filesystem::copy_file(QUORNEL_PLUGIN_PATH, folder / "Quornel.so");
  const auto r = Quornel("--plugin '" + (folder / "Quornel.so").string() + "' list");
  EXPECT_EQ(r.status, 0) << r.err;
  // Status 0 and nfc in list's output show the run got past loading the plug-in.
  EXPECT_NE(r.out.find("nfc"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quornel::cli
