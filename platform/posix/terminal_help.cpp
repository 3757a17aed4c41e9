#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "platform/posix/terminal_help.h"

#include <ncurses.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace quornel::platform::detail {
namespace {

// Runs $PAGER (else less) on the topic, with the terminal as its standard
// streams; 127 when none could run.
int RunPager(int ttyFd, const std::string& path) {
  // Like system(): the pager owns the keyboard, so an interrupt is its to handle.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  const pid_t child = fork();
  if (child == 0) {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    dup2(ttyFd, 0);
    dup2(ttyFd, 1);
    dup2(ttyFd, 2);
    setenv("LESSCHARSET", "utf-8", 0);
    const char* pager = std::getenv("PAGER");
    if (pager != nullptr && *pager != '\0') {
      execl("/bin/sh", "sh", "-c", "exec $PAGER \"$1\"", "sh", path.c_str(), static_cast<char*>(nullptr));
    } else {
      execlp("less", "less", path.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  int status = 0;
  int result = 127;
  if (child > 0) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return result;
}

// When no pager can run: the topic on the dialog's own screen, a page at a
// time; q, Escape or F1 go back to the dialog.
void BuiltInPager(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::wstring> lines;
  for (std::string line; std::getline(in, line);) {
    std::wstring wide(line.size() + 1, L'\0');
    const std::size_t n = std::mbstowcs(wide.data(), line.c_str(), wide.size());
    wide.resize(n == static_cast<std::size_t>(-1) ? 0 : n);
    lines.push_back(std::move(wide));
  }
  std::size_t top = 0;
  curs_set(0);
  for (;;) {
    erase();
    const int body = std::max(1, LINES - 1);
    for (int r = 0; r < body && top + static_cast<std::size_t>(r) < lines.size(); ++r) {
      int col = 0;
      for (wchar_t c : lines[top + static_cast<std::size_t>(r)]) {
        const int w = std::max(0, ::wcwidth(c));
        if (col + w > COLS) break;
        cchar_t cell;
        const wchar_t glyph[2] = {c, L'\0'};
        if (w > 0 && setcchar(&cell, glyph, A_NORMAL, 0, nullptr) == OK) mvadd_wch(r, col, &cell);
        col += w;
      }
    }
    attron(A_REVERSE);
    mvaddstr(LINES - 1, 0, " Help  Space/Down: more  Up: back  q: return to the dialog ");
    attroff(A_REVERSE);
    refresh();
    wint_t key = 0;
    const int kind = get_wch(&key);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES) {
      if (key == KEY_DOWN || key == KEY_NPAGE) top = std::min(top + (key == KEY_DOWN ? 1 : static_cast<std::size_t>(body)), lines.empty() ? 0 : lines.size() - 1);
      else if (key == KEY_UP) top = top > 0 ? top - 1 : 0;
      else if (key == KEY_PPAGE) top = top > static_cast<std::size_t>(body) ? top - body : 0;
      else if (key == KEY_F(1)) return;
    } else if (key == L'q' || key == L'Q' || key == 27) {
      return;
    } else if (key == L' ') {
      top = std::min(top + static_cast<std::size_t>(body), lines.empty() ? 0 : lines.size() - 1);
    }
  }
}

}  // namespace

bool TerminalHelp::ShowTopic(const std::string& topicPath) {
  def_prog_mode();
  endwin();
  const int status = RunPager(ttyFd_, topicPath);
  reset_prog_mode();
  if (status == 127) BuiltInPager(topicPath);
  clearok(curscr, TRUE);
  refresh();
  return true;
}

}  // namespace quornel::platform::detail
