// Failure that loses nothing: full disks, signals during --in-place, inputs
// that cannot be read, and runs over several files that go on past a bad
// one. Each case checks the message, the exit status, that the original
// files are intact and that no temporary file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/interrupts.h"
#include "common/files.h"

extern char** environ;

namespace {

using quornel::testing::CliResult;
using quornel::testing::ReadFile;
using quornel::testing::WriteFile;

namespace fs = std::filesystem;

class Failures : public quornel::testing::CliTest {
 protected:
  void TearDown() override {
    if (mounted_) ::umount2((dir_ / "small").c_str(), MNT_DETACH);
    CliTest::TearDown();
  }

  // Names in `dir` that look like our temporary files.
  static std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  bool mounted_ = false;
};

TEST_F(Failures, AFullDeviceIsNamedAndFailsTheRun) {
  WriteFile(dir_ / "a.txt", "日本語\n");
  struct Row {
    std::string args;
    std::string stdoutPath;
    std::string message;
  } const rows[] = {
      {"run 0 a.txt", "/dev/full", "a.txt: cannot write to standard output: No space left on device"},
      {"run 0 a.txt -o /dev/full", "stdout", "a.txt: cannot write /dev/full: No space left on device"},
  };
  for (const Row& row : rows) {
    const CliResult r = Quornel(row.args, "", "", "'" QUORNEL_EXE "'", row.stdoutPath);
    EXPECT_EQ(r.status, 1) << row.args;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.args << ": " << r.err;
  }
  // Written to directly: a temporary file renamed over it would have
  // replaced the device.
  struct stat info {};
  ASSERT_EQ(::stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_TRUE(Temporaries("/dev").empty());
}

TEST_F(Failures, AFullFileSystemLeavesTheOriginalAndNoTemporaryFile) {
  const fs::path small = dir_ / "small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "this machine does not let the test mount a small file system ("
                 << std::strerror(errno) << ")";
  }
  mounted_ = true;
  WriteFile(small / "keep.txt", "precious -o target\n");
  WriteFile(small / "inplace.txt", std::string(100'000, 'x') + "\n");
  // Fill what is left but a little, so the first output blocks do not fit.
  WriteFile(small / "filler", std::string(140'000, 'f'));
  std::string text;
  while (text.size() < 600'000) text += "全角の文字と ASCII の文字\n";
  WriteFile(dir_ / "big.txt", text);

  CliResult r = Quornel("run 0 big.txt -o small/keep.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write small/keep.txt: No space left on device"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(small / "keep.txt"), "precious -o target\n");

  // 100,000 x's through nfd into a file system with less room than that.
  WriteFile(small / "filler2", std::string(30'000, 'f'));
  const std::string before = ReadFile(small / "inplace.txt");
  r = Quornel("run nfd -i small/inplace.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("small/inplace.txt was left unchanged"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(small / "inplace.txt"), before);
  EXPECT_TRUE(Temporaries(small).empty());
}

// The run is started on a file large enough to take a while; the signal goes
// once the temporary file exists. Should the run finish before that is seen,
// the file is made larger and the run tried again.
TEST_F(Failures, ASignalDuringInPlaceLeavesTheOriginalAndRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::string text;
    while (text.size() < (16u << 20)) text += "剝がれた頰のテキスト、ASCII too.\n";
    bool caught = false;
    for (int attempt = 0; attempt < 4 && !caught; ++attempt, text += text) {
      WriteFile(dir_ / "big.txt", text);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir_ / "stdout").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ / "stderr").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      sigset_t defaults;
      sigemptyset(&defaults);
      sigaddset(&defaults, SIGINT);
      sigaddset(&defaults, SIGTERM);
      posix_spawnattr_setsigdefault(&attributes, &defaults);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
      const std::string file = (dir_ / "big.txt").string();
      std::vector<std::string> words = {QUORNEL_EXE, "run", "4", "--in-place", file};
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      ASSERT_EQ(posix_spawn(&pid, QUORNEL_EXE, &actions, &attributes, argv.data(), environ), 0);
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attributes);

      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      int status = 0;
      pid_t done = 0;
      while (Temporaries(dir_).empty() && (done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      if (done == 0) {
        ::kill(pid, signal);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      }
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;  // too quick: larger file
      caught = true;
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_TRUE(ReadFile(dir_ / "big.txt") == text) << "the original changed";
      EXPECT_TRUE(Temporaries(dir_).empty());
      EXPECT_NE(ReadFile(dir_ / "stderr").find("interrupted; " + file + " was left unchanged"),
                std::string::npos)
          << ReadFile(dir_ / "stderr");
    }
    EXPECT_TRUE(caught) << "every run finished before its temporary file was seen";
  }
}

TEST_F(Failures, EachInputThatCannotBeReadGetsItsOwnMessage) {
  fs::create_directories(dir_ / "folder");
  WriteFile(dir_ / "locked.txt", "secret\n");
  fs::permissions(dir_ / "locked.txt", fs::perms::none);
  struct Row {
    std::string file;
    std::string message;
    bool needsPermissions;  // root reads a file whatever its mode
  } const rows[] = {
      {"missing.txt", "missing.txt: No such file or directory", false},
      {"folder", "folder: is a directory", false},
      {"/proc/self/mem", "/proc/self/mem: Input/output error", false},
      {"locked.txt", "locked.txt: Permission denied", true},
  };
  for (const Row& row : rows) {
    if (row.needsPermissions && ::geteuid() == 0) continue;
    const CliResult r = Quornel("run 0 " + row.file);
    EXPECT_EQ(r.status, 1) << row.file;
    EXPECT_NE(r.err.find("quornel: " + row.message + "\n"), std::string::npos)
        << row.file << ": " << r.err;
  }
}

TEST_F(Failures, ARunOverSeveralFilesGoesOnPastEachFailure) {
  WriteFile(dir_ / "one.txt", "剝\n");
  WriteFile(dir_ / "bad.txt", "ok\n\xFF\n");
  WriteFile(dir_ / "two.txt", "頰\n");
  fs::create_directories(dir_ / "folder");
  const std::string files = "one.txt missing.txt bad.txt folder two.txt";
  const std::vector<std::string> messages = {
      "quornel: missing.txt: No such file or directory", "quornel: bad.txt: ill-formed UTF-8 at byte offset 3",
      "quornel: folder: is a directory"};
  const auto inOrder = [&](const std::string& err, const std::string& suffix) {
    std::size_t at = 0;
    for (const std::string& m : messages) {
      at = err.find(m + suffix, at);
      if (at == std::string::npos) return false;
    }
    return true;
  };

  // To standard output: the good files are all there, the run fails. (What
  // came before the fault in bad.txt may be there too: text is written as
  // it streams.)
  CliResult r = Quornel("run 4 " + files);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("剥\n") && r.out.ends_with("頬\n")) << r.out;
  EXPECT_TRUE(inOrder(r.err, "")) << r.err;

  // In place: the good files are replaced, the others left as they were.
  r = Quornel("run 4 --in-place " + files);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(dir_ / "one.txt"), "剥\n");
  EXPECT_EQ(ReadFile(dir_ / "two.txt"), "頬\n");
  EXPECT_EQ(ReadFile(dir_ / "bad.txt"), "ok\n\xFF\n");
  EXPECT_NE(r.err.find("bad.txt: ill-formed UTF-8 at byte offset 3; bad.txt was left unchanged"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(Temporaries(dir_).empty());

  // To one file: every failure is reported, and the file is not written.
  WriteFile(dir_ / "out.txt", "precious");
  r = Quornel("run 4 -o out.txt " + files);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(inOrder(r.err, "; out.txt was not written")) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), "precious");
  EXPECT_TRUE(Temporaries(dir_).empty());
}

}  // namespace

namespace {

// Starts quornel with `args`, its standard input the read end of a pipe the
// test keeps open, and standard output `out`; returns the pid and the write
// end of the input.
std::pair<pid_t, int> SpawnWithOpenInput(const std::vector<std::string>& args, int out) {
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  std::vector<std::string> words = {QUORNEL_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, QUORNEL_EXE, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  return {pid, input[1]};
}

// Writes `text` to `fd` until it is all written or the reader stopped
// reading.
void WriteUntilStopped(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits up to `seconds` for `pid`; false (and the process killed) when it
// is still running then.
bool EndsWithin(pid_t pid, int seconds, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

}  // namespace

// Once the output has failed the run ends, though the input is a pipe that
// stays open with nothing more to say: the reading thread used to keep the
// process waiting in read until the input ended.
TEST_F(Failures, AFailedOutputEndsTheRunWhileTheInputStaysOpen) {
  const sighandler_t before = ::signal(SIGPIPE, SIG_IGN);  // our own writes to a dead pipe
  // Less than a pipe holds: all of it is read, and the reader then waits;
  // pieces small enough that writing starts before that.
  ::setenv("QUORNEL_PIECE_UNITS", "1024", 1);
  std::string text;
  while (text.size() < (32u << 10)) text += "日本語のテキスト\n";
  for (const bool closedPipe : {false, true}) {
    SCOPED_TRACE(closedPipe ? "a closed pipe" : "/dev/full");
    int out = -1, reader = -1;
    if (closedPipe) {
      int fds[2];
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      reader = fds[0];
      out = fds[1];
    } else {
      out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
    ASSERT_GE(out, 0);
    const auto [pid, input] = SpawnWithOpenInput({"run", "0"}, out);
    ASSERT_GT(pid, 0);
    ::close(out);
    if (reader >= 0) ::close(reader);  // as `| head` does once it has its line
    WriteUntilStopped(input, text);
    int status = 0;
    const bool ended = EndsWithin(pid, 10, status);
    ::close(input);
    EXPECT_TRUE(ended) << "quornel waited for the input to end";
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ::unsetenv("QUORNEL_PIECE_UNITS");
  ::signal(SIGPIPE, before);
}

// Input that comes a line at a time (a pipe, a terminal; `tail -f log |`) is
// filtered and written as it comes, not when a block has filled or the
// input has ended.
TEST_F(Failures, LinesFromAPipeAreWrittenAsTheyCome) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const auto [pid, input] = SpawnWithOpenInput({"run", "jisx0208"}, out[1]);
  ASSERT_GT(pid, 0);
  ::close(out[1]);
  // What quornel has written within `seconds`, up to the last line feed.
  const auto readLines = [reader = out[0]](int seconds) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (got.empty() || got.back() != '\n') {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd wait{reader, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[256];
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  };
  const std::string first = "line one \u301C\n";
  ASSERT_EQ(::write(input, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  EXPECT_EQ(readLines(5), "line one \uFF5E\n");
  // A line in two writes comes out whole once it has its end (the first
  // half may come out before).
  ASSERT_EQ(::write(input, "line ", 5), 5);
  ASSERT_EQ(::write(input, "two \u301C\n", 8), 8);
  EXPECT_EQ(readLines(5), "line two \uFF5E\n");
  ::close(input);
  int status = 0;
  EXPECT_TRUE(EndsWithin(pid, 10, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(out[0]);
}

// The same makes a failed output known at once with the run's own pieces:
// 80 KB into a pipe that stays open, written to a full disk.
TEST_F(Failures, AFullDiskIsNoticedWhileAPipeStaysOpen) {
  std::string text;
  while (text.size() < (80u << 10)) text += "日本語のテキスト\n";
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const auto [pid, input] = SpawnWithOpenInput({"run", "cp932"}, full);
  ASSERT_GT(pid, 0);
  ::close(full);
  const sighandler_t before = ::signal(SIGPIPE, SIG_IGN);
  WriteUntilStopped(input, text);
  int status = 0;
  const bool ended = EndsWithin(pid, 10, status);
  ::close(input);
  ::signal(SIGPIPE, before);
  EXPECT_TRUE(ended) << "quornel waited for the input to end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

// A filter that fails inside the plug-in hands its text back unfiltered:
// the run fails, and neither -o nor --in-place writes anything.
TEST_F(Failures, AFilterThatFailsFailsTheRun) {
  const std::string text = "剝がれた頰\n";
  WriteFile(dir_ / "a.txt", text);
  WriteFile(dir_ / "out.txt", "old\n");
  const std::string env = "QUORNEL_TEST_FAILING_FILTER=4";
  for (const std::string args : {"run 4 a.txt", "run 4 a.txt -o out.txt", "run 4 --in-place a.txt"}) {
    const CliResult r = Quornel(args, "", env);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("filter 4 failed"), std::string::npos) << args << ": " << r.err;
    EXPECT_EQ(ReadFile(dir_ / "a.txt"), text) << args;
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "old\n") << args;
  }
  EXPECT_EQ(Quornel("run 4 a.txt", "", "").status, 0);  // the seam, not the filter, failed
}

// What goes to standard output counts only once it is out.
TEST_F(Failures, OutputThatCannotBeWrittenFailsEveryCommand) {
  for (const std::string args : {"list", "--help", "--version", "run 0"}) {
    const CliResult r = Quornel(args, "text\n", "", "'" QUORNEL_EXE "'", "/dev/full");
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("standard output"), std::string::npos) << args << ": " << r.err;
  }
}

// --in-place through a symbolic link replaces the file it points to (in
// that file's directory, keeping its mode) and leaves the link a link; -o
// naming a link writes its target. A file with other hard links is left
// alone: replacing one name would leave the others with the old text.
TEST_F(Failures, LinksAreFollowedAndHardLinkedFilesLeftAlone) {
  const std::string text = "剝がれた頰\n", filtered = "剥がれた頬\n";
  fs::create_directories(dir_ / "real");
  WriteFile(dir_ / "real" / "a.txt", text);
  fs::permissions(dir_ / "real" / "a.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/a.txt", dir_ / "link.txt");
  CliResult r = Quornel("run 4 --in-place link.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(ReadFile(dir_ / "real" / "a.txt"), filtered);
  EXPECT_EQ(fs::status(dir_ / "real" / "a.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(Temporaries(dir_ / "real").empty());
  EXPECT_TRUE(Temporaries(dir_).empty());

  // A relative target is taken from the link's own folder, not the working one.
  fs::create_directories(dir_ / "sub");
  WriteFile(dir_ / "sub" / "a.txt", text);
  fs::create_symlink("a.txt", dir_ / "sub" / "l.txt");
  r = Quornel("run 4 --in-place sub/l.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "l.txt"));
  EXPECT_EQ(ReadFile(dir_ / "sub" / "a.txt"), filtered);
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
  EXPECT_TRUE(Temporaries(dir_ / "sub").empty());

  WriteFile(dir_ / "real" / "out.txt", "old\n");
  fs::create_symlink("real/out.txt", dir_ / "out-link.txt");
  WriteFile(dir_ / "b.txt", text);
  r = Quornel("run 4 b.txt -o out-link.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "out-link.txt"));
  EXPECT_EQ(ReadFile(dir_ / "real" / "out.txt"), filtered);

  fs::create_hard_link(dir_ / "b.txt", dir_ / "b-too.txt");
  r = Quornel("run 4 --in-place b.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("b.txt: has 1 other hard link(s)"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "b.txt"), text);
  EXPECT_TRUE(fs::equivalent(dir_ / "b.txt", dir_ / "b-too.txt"));
}

// A signal that comes after the temporary file was renamed over the
// original, but before its slot was let go, must not say the original was
// left unchanged.
TEST_F(Failures, ASignalAfterTheRenameSaysTheFileWasReplaced) {
  for (const bool renamed : {false, true}) {
    const fs::path original = dir_ / "a.txt", temporary = dir_ / "a.txt.tmp-test";
    WriteFile(original, "old\n");
    WriteFile(temporary, "new\n");
    const fs::path messages = dir_ / "messages";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, STDERR_FILENO);
      quornel::cli::InstallInterruptCleanup();
      (void)quornel::cli::RemoveOnInterrupt(temporary.string(), original.string());
      if (renamed) ::rename(temporary.c_str(), original.c_str());
      ::raise(SIGTERM);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    const std::string said = ReadFile(messages);
    EXPECT_EQ(said.find("left unchanged") != std::string::npos, !renamed) << said;
    EXPECT_EQ(said.find("had already been replaced") != std::string::npos, renamed) << said;
    EXPECT_EQ(ReadFile(original), renamed ? "new\n" : "old\n");
    EXPECT_FALSE(fs::exists(temporary));
  }
}
