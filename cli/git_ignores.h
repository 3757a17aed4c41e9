// What git ignores in a folder's repository: the .gitignore files,
// .git/info/exclude and the configured excludes file, read as git reads
// them (through libgit2, git_ignores_posix.cpp). Windows has no libgit2
// here, and there nothing is ignored (git_ignores_win32.cpp).
#pragma once

#include <filesystem>
#include <memory>

namespace quornel::cli {

class GitIgnores {
 public:
  GitIgnores();  // none: nothing is ignored
  explicit GitIgnores(const std::filesystem::path& folder);
  ~GitIgnores();
  GitIgnores(const GitIgnores&) = delete;
  GitIgnores& operator=(const GitIgnores&) = delete;

  // Whether git ignores `path` (a folder when `directory`).
  [[nodiscard]] bool Ignores(const std::filesystem::path& path, bool directory) const;

 private:
  class Repository;
  std::unique_ptr<Repository> repository_;
};

}  // namespace quornel::cli
