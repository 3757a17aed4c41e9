// What git ignores, read through libgit2, which is loaded (by its soname)
// when a folder is first walked.
#include "cli/git_ignores.h"

#include <dlfcn.h>
#include <git2.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <type_traits>

#include "cli/i18n.h"

namespace quornel::cli {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

// The git repository a folder lies in, asked through libgit2: it reads the
// ignore rules as git does (.gitignore files, .git/info/exclude, the
// configured excludes file).
class GitIgnores::Repository {
 public:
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

GitIgnores::GitIgnores() = default;
GitIgnores::GitIgnores(const fs::path& folder) : repository_(std::make_unique<Repository>(folder)) {}
GitIgnores::~GitIgnores() = default;

bool GitIgnores::Ignores(const fs::path& path, bool directory) const {
  return repository_ != nullptr && repository_->Ignores(path, directory);
}

}  // namespace quornel::cli
