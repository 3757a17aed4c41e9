// The encoding guess on a file or a stream, read from its descriptor: what
// `quornel guess` and `run --input-encoding auto` share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/codec/text_codec.h"
#include "engine/guess/encoding_guess.h"

namespace quornel::cli {

using engine::EncodingGuess;

// GuessFromDescriptor reads `fd` into the guess until one candidate is
// left, the input ends, or `limit` bytes are read (0: no limit). The bytes
// read are appended to `kept` when it is given. False with `error` set
// when a read fails.
[[nodiscard]] bool GuessFromDescriptor(int fd, std::uint64_t limit, std::string* kept,
                                       EncodingGuess& guess, std::string& error);

// How a text held in memory is read under --input-encoding auto: the
// encoding guessed from its first bytes (at most 64 KiB; `whole`: they are
// all there is), and a line to say on standard error when the guess was too
// close to call or no candidate read the text ("ambiguous ...; read as
// shift_jis"). `ansiCodePage` is the code page of Encoding::Ansi.
struct GuessedReading {
  engine::Encoding encoding = engine::Encoding::Utf8;
  std::uint32_t codePage = 0;
  std::string note;
};
[[nodiscard]] GuessedReading GuessReading(std::string_view bytes, bool whole, std::uint32_t ansiCodePage);

}  // namespace quornel::cli
