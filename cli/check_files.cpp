#include "cli/check_files.h"

#include <dlfcn.h>
#include <git2.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "cli/i18n.h"

namespace quornel::cli {

namespace {

namespace fs = std::filesystem;

// The libgit2 calls a walk makes, from the library loaded when a folder is
// first walked: linked, it and what it links (TLS, SSH, Kerberos) cost every
// run of quornel about 2 ms at start, which a check of one file, as a
// pre-commit hook or an editor runs it, pays in full.
struct Git {
  decltype(&git_libgit2_init) init = nullptr;
  decltype(&git_repository_open_ext) open = nullptr;
  decltype(&git_repository_workdir) workdir = nullptr;
  decltype(&git_repository_free) free = nullptr;
  decltype(&git_ignore_path_is_ignored) ignored = nullptr;
};

// The library, or nullptr when it cannot be loaded (said once on stderr:
// git's ignore rules are then not read, and nothing is ignored).
const Git* LoadGit() {
  static const Git* const git = []() -> const Git* {
    void* library = dlopen(QUORNEL_LIBGIT2_SONAME, RTLD_NOW | RTLD_LOCAL);
    static Git calls;
    const auto find = [library](auto& fn, const char* name) {
      fn = library == nullptr ? nullptr : reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
      return fn != nullptr;
    };
    const bool found = library != nullptr && find(calls.init, "git_libgit2_init") &&
                       find(calls.open, "git_repository_open_ext") &&
                       find(calls.workdir, "git_repository_workdir") && find(calls.free, "git_repository_free") &&
                       find(calls.ignored, "git_ignore_path_is_ignored");
    if (!found) {
      const char* why = dlerror();
      const std::string said = Format(_("{0} could not be loaded ({1}); git's ignore rules are not read"),
                                      QUORNEL_LIBGIT2_SONAME, why != nullptr ? why : _("a call is missing"));
      std::fprintf(stderr, "quornel: %s\n", said.c_str());
      return nullptr;
    }
    calls.init();  // once for the process; the library stays loaded
    return &calls;
  }();
  return git;
}

// The git repository a folder lies in, asked through libgit2: it reads the
// ignore rules as git does (.gitignore files, .git/info/exclude, the
// configured excludes file).
class Repository {
 public:
  Repository() = default;  // none: nothing is ignored
  explicit Repository(const fs::path& folder) : git_(LoadGit()) {
    if (git_ == nullptr) return;
    if (git_->open(&repo_, folder.c_str(), 0, nullptr) != 0) {
      repo_ = nullptr;
      return;
    }
    if (const char* workdir = git_->workdir(repo_)) {
      std::error_code ec;
      root_ = fs::weakly_canonical(workdir, ec);
    }
  }
  ~Repository() {
    if (repo_ != nullptr) git_->free(repo_);
  }
  Repository(const Repository&) = delete;
  Repository& operator=(const Repository&) = delete;

  bool Ignores(const fs::path& path, bool directory) const {
    if (repo_ == nullptr || root_.empty()) return false;
    std::error_code ec;
    const fs::path relative = fs::weakly_canonical(path, ec).lexically_relative(root_);
    if (ec || relative.empty() || relative == "." || *relative.begin() == "..") return false;
    // A trailing slash asks about the folder itself (a pattern "build/").
    const std::string name = relative.generic_string() + (directory ? "/" : "");
    int ignored = 0;
    return git_->ignored(&ignored, repo_, name.c_str()) == 0 && ignored == 1;
  }

 private:
  const Git* git_ = nullptr;
  git_repository* repo_ = nullptr;
  fs::path root_;
};

void Walk(const fs::path& folder, const Repository& repo, const ExcludedFn& excluded, CheckInputs& inputs) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) {
    inputs.errors.push_back(folder.string() + ": " + ec.message());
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
      std::string name = entry.path().string();
      if (name.rfind("./", 0) == 0) name.erase(0, 2);  // "." walked: names as git prints them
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
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
      inputs.errors.push_back(path + ": " + (ec ? ec.message() : std::strerror(ENOENT)));
    } else if (fs::is_directory(status)) {
      // A folder named that git ignores (a build tree, say) is checked whole:
      // it was asked for.
      const Repository repo(path);
      if (repo.Ignores(path, true)) {
        Walk(path, Repository(), excluded, inputs);
      } else {
        Walk(path, repo, excluded, inputs);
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
