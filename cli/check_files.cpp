#include "cli/check_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "cli/git_ignores.h"
#include "cli/i18n.h"
#include "cli/system.h"

namespace quornel::cli {

namespace {

namespace fs = std::filesystem;

void Walk(const fs::path& folder, const GitIgnores& repo, const ExcludedFn& excluded, CheckInputs& inputs) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) {
    inputs.errors.push_back(Utf8Name(folder) + ": " + ec.message());
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& entry : entries) {
    if (entry.is_symlink(ec)) continue;
    const bool directory = entry.is_directory(ec);
    if (directory && entry.path().filename() == ".git") continue;
    if (!directory && !entry.is_regular_file(ec)) continue;
    if (repo.Ignores(entry.path(), directory)) {
      ++inputs.ignored;
      continue;
    }
    if (excluded && excluded(entry.path(), directory)) continue;
    if (directory) {
      Walk(entry.path(), repo, excluded, inputs);
    } else {
      std::string name = Utf8Name(entry.path());
      // "." walked: names as git prints them.
      if (name.rfind("./", 0) == 0 || name.rfind(".\\", 0) == 0) name.erase(0, 2);
      inputs.files.push_back(std::move(name));
    }
  }
}

}  // namespace

CheckInputs CollectCheckInputs(const std::vector<std::string>& paths, const ExcludedFn& excluded) {
  CheckInputs inputs;
  for (const std::string& path : paths) {
    if (path == "-") {
      inputs.files.push_back(path);
      continue;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(PathOf(path), ec);
    if (ec || !fs::exists(status)) {
      inputs.errors.push_back(path + ": " + (ec ? ec.message() : std::strerror(ENOENT)));
    } else if (fs::is_directory(status)) {
      // A folder named that git ignores (a build tree, say) is checked whole:
      // it was asked for.
      const fs::path folder = PathOf(path);
      const GitIgnores repo(folder);
      if (repo.Ignores(folder, true)) {
        Walk(folder, GitIgnores(), excluded, inputs);
      } else {
        Walk(folder, repo, excluded, inputs);
      }
    } else {
      inputs.files.push_back(path);
    }
  }
  return inputs;
}

bool LooksBinary(std::string_view start) {
  if (start.size() >= 2 && ((start[0] == '\xFF' && start[1] == '\xFE') || (start[0] == '\xFE' && start[1] == '\xFF'))) {
    return false;
  }
  return start.substr(0, 8000).find('\0') != std::string_view::npos;
}

}  // namespace quornel::cli
