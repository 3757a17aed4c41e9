// The host suites' way of running quornel as a user does: the built
// executable in a directory of the test's own, real files, the exit status
// and both output streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/files.h"

namespace quornel::testing {

struct CliResult {
  int status;  // the exit status, or -1 when a signal ended the process
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("quornel-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // quornel speaks English unless a test asks otherwise: the messages the
    // tests look for are its English ones, whatever language the machine
    // running them speaks.
    ::unsetenv("LANGUAGE");
    ::setenv("LC_MESSAGES", "C", 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs `program` (quornel by default) with `args` (shell words), the given
  // standard input and environment assignments, in the test's directory;
  // standard output goes to `stdoutPath` (the file "stdout" there).
  CliResult Quornel(const std::string& args, const std::string& input = "",
                    const std::string& env = "",
                    const std::string& program = Program(),
                    const std::string& stdoutPath = "stdout") {
    // No input is /dev/null, as where a shell or a CI runner gives none.
    WriteFile(dir_ / "stdin", input);
    const std::string command = "cd '" + dir_.string() + "' && " + env + " " + program + " " + args +
                                (input.empty() ? " </dev/null" : " <stdin") + " >" + stdoutPath + " 2>stderr";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir_ / "stdout"),
            ReadFile(dir_ / "stderr")};
  }

  std::filesystem::path dir_;

  // quornel as built here, or the command QUORNEL_TEST_PROGRAM names (shell
  // words: "wine64 .../quornel.exe" runs the suites against the Windows
  // build, tests/windows/cli_suites_under_wine.sh).
  static std::string Program() {
    const char* other = std::getenv("QUORNEL_TEST_PROGRAM");
    return other != nullptr && *other != '\0' ? std::string(other) : std::string("'" QUORNEL_EXE "'");
  }
};

}  // namespace quornel::testing
