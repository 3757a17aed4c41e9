// Inputs read whole into memory, and files replaced with what became of
// them: what check --fix and repair share.
#pragma once

#include <string>
#include <string_view>

namespace quornel::cli {

// Appends all of standard input to `bytes`; false with `error` set when a
// read fails.
[[nodiscard]] bool ReadStandardInput(std::string& bytes, std::string& error);

// Replaces `path` with `written` as run --in-place replaces a file: a new
// file renamed over it (a symbolic link keeps pointing at it), and only if
// it is still the regular file that was read (`read`), with no other hard
// link that would keep the old text. `refused`: the file was left alone
// for one of those reasons, rather than failing to be written.
[[nodiscard]] bool ReplaceIfUnchanged(const std::string& path, std::string_view read, std::string_view written,
                                      std::string& error, bool& refused);

}  // namespace quornel::cli
