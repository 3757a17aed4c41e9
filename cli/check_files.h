// What `quornel check` reads: the files named, and the files under each
// directory named, walked in name order, without what git ignores there,
// without git's own folder and without following symbolic links.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quornel::cli {

struct CheckInputs {
  std::vector<std::string> files;   // in the order to report them
  std::vector<std::string> errors;  // "missing.txt: No such file or directory"
  std::size_t ignored = 0;          // files and folders git ignores, left out
};

// Whether a file (or a folder, all that is in it) found in a walk is to be
// left out.
using ExcludedFn = std::function<bool(const std::filesystem::path& path, bool folder)>;

// A file or folder named on its own is checked even where git ignores it or
// `excluded` says so, as a linter does with a path it was given (a folder
// git ignores is checked whole). "-" stays "-" (standard input).
CheckInputs CollectCheckInputs(const std::vector<std::string>& paths, const ExcludedFn& excluded = {});

// Whether the first bytes look like a binary file's: a zero byte, as git
// judges (UTF-16 with a byte order mark is text).
bool LooksBinary(std::string_view start);

}  // namespace quornel::cli
