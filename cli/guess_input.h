// The encoding guess on a file or a stream, read from its descriptor: what
// `quornel guess` and `run --input-encoding auto` share.
#pragma once

#include <cstdint>
#include <string>

#include "engine/guess/encoding_guess.h"

namespace quornel::cli {

using engine::EncodingGuess;

// GuessFromDescriptor reads `fd` into the guess until one candidate is
// left, the input ends, or `limit` bytes are read (0: no limit). The bytes
// read are appended to `kept` when it is given. False with `error` set
// when a read fails.
[[nodiscard]] bool GuessFromDescriptor(int fd, std::uint64_t limit, std::string* kept,
                                       EncodingGuess& guess, std::string& error);

}  // namespace quornel::cli
