// Telling which encoding a Japanese text file is in, as nkf --guess does:
// UTF-8 (with or without a byte order mark), UTF-16 with a byte order mark,
// Shift_JIS (code page 932), EUC-JP and ISO-2022-JP.
//
// Validity first: each candidate reads the bytes as a small state machine
// (guess_readers.h), all in one loop, and a byte it cannot have there puts
// it out. An escape sequence in 7-bit text makes it ISO-2022-JP; a byte
// order mark makes it UTF-8 or UTF-16. Of what is left, the candidate whose
// reading looks most like Japanese text wins (guess_weights.h): hiragana,
// katakana and common kanji for it; half-width katakana, rare kanji,
// symbols and unassigned codes against it. When the two best score too
// close to call, the guess says so, with the runner-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/codec/encoding_names.h"
#include "engine/guess/guess_readers.h"

namespace quornel::engine {

enum class Guessed : std::uint8_t {
  kUnknown,  // no candidate decodes the input
  kAscii,    // 7-bit text without escape sequences: every candidate reads it alike
  kUtf8,
  kUtf8WithMark,
  kUtf16LE,  // UTF-16 is guessed only from its byte order mark
  kUtf16BE,
  kShiftJis,
  kEucJp,
  kIso2022Jp,
};

struct EncodingGuess {
  Guessed encoding = Guessed::kAscii;
  // Set when the input is valid in `runnerUp` too and the two scored too
  // close to call; `undecidedBytes` is how many bytes they read
  // differently (those that are not ASCII), all that could have told them
  // apart.
  Guessed runnerUp = Guessed::kUnknown;
  std::uint64_t undecidedBytes = 0;
  // For kUnknown: the candidate that read furthest and the offset of the
  // byte that put it out (the input's length when it ended inside a
  // character).
  Guessed furthest = Guessed::kUnknown;
  std::uint64_t failedAt = 0;

  [[nodiscard]] bool Ambiguous() const { return runnerUp != Guessed::kUnknown; }
};

// EncodingGuesser takes the input a piece at a time, each byte once.
class EncodingGuesser {
 public:
  void Feed(std::string_view bytes);
  // Decided tells that one candidate is left, so reading on could only put
  // it out too: a caller may stop there.
  [[nodiscard]] bool Decided() const;
  // Result is the guess on what was fed. `atEnd`: that was the whole input,
  // so a candidate in the middle of a character is out.
  [[nodiscard]] EncodingGuess Result(bool atEnd) const;
  [[nodiscard]] std::uint64_t Offset() const { return offset_; }

 private:
  enum Candidate : std::uint8_t { kUtf8, kShiftJis, kEucJp, kIso2022Jp, kUtf16, kCount };
  template <class Reader>
  void Read(Candidate c, Reader& reader, const std::uint8_t* s, std::size_t end, std::size_t n);
  void Drop(Candidate c, std::uint64_t at);

  guess::Utf8Reader utf8_;
  guess::ShiftJisReader shiftJis_;
  guess::EucJpReader eucJp_;
  guess::Iso2022JpReader iso2022Jp_;
  guess::Utf16Reader utf16_;
  std::uint8_t live_ = (1u << kCount) - 1;
  std::uint64_t failedAt_[kCount] = {};
  std::uint64_t offset_ = 0;
  std::uint64_t highBytes_ = 0;  // bytes 80-FF
  bool mark_ = false;            // the input begins EF BB BF
};

// GuessEncoding guesses on a whole input held in memory, stopping where
// the guess is decided.
[[nodiscard]] EncodingGuess GuessEncoding(std::string_view bytes);

// The name of a guess as quornel prints encodings ("shift_jis", "euc-jp",
// "utf-8 (byte order mark)", "ascii", "unknown").
[[nodiscard]] std::string_view GuessedName(Guessed encoding);

// The name of a guess as the Python module's and the JavaScript package's
// decode take it: "utf-8-sig" for UTF-8 with a byte order mark, "utf-16"
// for either byte order (the mark tells which), GuessedName() for the
// rest; nothing for no guess.
[[nodiscard]] std::optional<std::string_view> DecodableName(Guessed encoding);

// The guess as `quornel guess` prints it: "euc-jp", "shift_jis or euc-jp
// (ambiguous: 2 bytes)", "unknown (shift_jis reads furthest, failing at
// byte offset 9)".
[[nodiscard]] std::string DescribeGuess(const EncodingGuess& guess);

// How quornel reads a guessed encoding: ASCII and UTF-8 with or without a
// mark as UTF-8 (as run reads by default, so a mark stays U+FEFF), UTF-16
// by its mark, the others by the code pages their names stand for (932,
// 51932, 50220). kUnknown reads as UTF-8.
[[nodiscard]] NamedEncoding ReadingOf(Guessed encoding);

}  // namespace quornel::engine
