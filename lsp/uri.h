// Document URIs: the file a `file:` URI names, for finding its
// configuration.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quornel::lsp {

// The path of a `file:` URI ("file:///home/a/%E6%96%87.txt" is
// /home/a/文.txt; the host may be empty or localhost); none for another
// scheme (untitled:, a remote host) or a malformed escape.
std::optional<std::filesystem::path> FilePathOfUri(std::string_view uri);

}  // namespace quornel::lsp
