// Inputs read whole into memory, and files replaced with what became of
// them: what check --fix and repair share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/codec/text_codec.h"

namespace quornel::cli {

// The byte order mark `bytes` begin with, as reading them in `encoding`
// takes it: UTF-8's EF BB BF (which the caller leaves out of what it
// decodes), UTF-16's either way round (which the decoder follows and
// drops); 0 for none, and for UTF-16LE and UTF-16BE, which read a mark as
// U+FEFF.
[[nodiscard]] std::size_t MarkLength(engine::Encoding encoding, std::string_view bytes);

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
