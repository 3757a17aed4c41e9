#include "cli/guess_input.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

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

}  // namespace quornel::cli
