#include "cli/guess_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "cli/i18n.h"
#include "engine/codec/encoding_names.h"

namespace quornel::cli {

using namespace engine;

bool GuessFromDescriptor(int fd, std::uint64_t limit, std::string* kept, EncodingGuess& guess,
                         std::string& error) {
  // Small reads: most files are decided in their first lines, and a file
  // that is not is read to its end anyway.
  constexpr std::size_t kRead = 1 << 14;
  EncodingGuesser guesser;
  char buffer[kRead];
  bool ended = false;
  while (!guesser.Decided() && (limit == 0 || guesser.Offset() < limit)) {
    std::size_t want = kRead;
    if (limit != 0 && limit - guesser.Offset() < want) {
      want = static_cast<std::size_t>(limit - guesser.Offset());
    }
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) {
      ended = true;
      break;
    }
    const std::string_view piece(buffer, static_cast<std::size_t>(n));
    guesser.Feed(piece);
    if (kept != nullptr) kept->append(piece);
  }
  guess = guesser.Result(ended);
  return true;
}

GuessedReading GuessReading(std::string_view bytes, bool whole, std::uint32_t ansiCodePage) {
  // The guess stops once one candidate is left, or once 4 KiB have been
  // read and the scores no longer leave two readings close, and it reads
  // no more than the first 64 KiB, as run does on a stream: UTF-8 Japanese
  // text stays valid Shift_JIS to its end, but its statistics decide long
  // before. A byte further on that the chosen encoding cannot read is an
  // error naming its offset, as for any file.
  constexpr std::size_t kGuessBytes = 64 * 1024;
  constexpr std::size_t kGuessEnough = 4 * 1024;
  EncodingGuesser guesser;
  std::size_t fed = 0;
  while (fed < bytes.size() && fed < kGuessBytes && !guesser.Decided()) {
    if (fed >= kGuessEnough) {
      const EncodingGuess sofar = guesser.Result(false);
      if (sofar.encoding != Guessed::kUnknown && !sofar.Ambiguous()) break;
    }
    const std::size_t piece = std::min<std::size_t>(1024, bytes.size() - fed);
    guesser.Feed(bytes.substr(fed, piece));
    fed += piece;
  }
  const EncodingGuess guess = guesser.Result(whole && fed == bytes.size());
  const Guessed read = guess.encoding == Guessed::kUnknown ? guess.furthest : guess.encoding;
  GuessedReading result;
  if (guess.Ambiguous() || guess.encoding == Guessed::kUnknown) {
    result.note = Format(_("{0}; read as {1}"), DescribeGuess(guess), GuessedName(read));
  }
  const NamedEncoding reading = ReadingOf(read);
  result.encoding = reading.encoding;
  result.codePage = reading.encoding == Encoding::CodePage ? reading.codePage : ansiCodePage;
  return result;
}

}  // namespace quornel::cli
