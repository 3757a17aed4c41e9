// Windows has no libgit2 here: a walk leaves out git's own folder only.
#include "cli/git_ignores.h"

namespace quornel::cli {

class GitIgnores::Repository {};

GitIgnores::GitIgnores() = default;
GitIgnores::GitIgnores(const std::filesystem::path&) {}
GitIgnores::~GitIgnores() = default;

bool GitIgnores::Ignores(const std::filesystem::path&, bool) const { return false; }

}  // namespace quornel::cli
