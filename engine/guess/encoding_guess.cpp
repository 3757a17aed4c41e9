#include "engine/guess/encoding_guess.h"

#include <algorithm>
#include <bit>

namespace quornel::engine {
namespace {

// How far apart, in bits of the weights, two readings must score for the
// better one to be named alone. Six is a little less than one hiragana
// (-7): a two-byte input read as one level 2 kanji in Shift_JIS or in
// EUC-JP is a coin toss, while one common kanji in EUC-JP against two
// half-width katakana in Shift_JIS (16 bits apart) is not.
constexpr std::int64_t kTooClose = 6;

constexpr std::uint8_t kEsc = 0x1B, kShiftOut = 0x0E, kShiftIn = 0x0F;

// A byte that leaves every candidate where it stood when each is between
// characters in ASCII: the loop passes over these without a step.
constexpr bool Plain(std::uint8_t b) {
  return b != 0 && b < 0x80 && b != kEsc && b != kShiftOut && b != kShiftIn;
}

}  // namespace

void EncodingGuesser::Drop(Candidate c) {
  live_ &= static_cast<std::uint8_t>(~(1u << c));
  failedAt_[c] = offset_;
}

[[gnu::always_inline]] inline void EncodingGuesser::Step(std::uint8_t b) {
  constexpr std::uint8_t kMark[3] = {0xEF, 0xBB, 0xBF};
  if (offset_ < 3) mark_ = (offset_ == 0 || mark_) && b == kMark[offset_];
  if (b >= 0x80) ++highBytes_;
  if (b == 0) {
    // U+0000 would end the text the filters get: the host refuses it in
    // every encoding, so a file with one is binary to the guess.
    for (const Candidate c : {kUtf8, kShiftJis, kEucJp, kIso2022Jp}) {
      if (live_ & 1u << c) Drop(c);
    }
  }
  if ((live_ & 1u << kUtf8) && !utf8_.Step(b)) Drop(kUtf8);
  if ((live_ & 1u << kShiftJis) && !shiftJis_.Step(b)) Drop(kShiftJis);
  if ((live_ & 1u << kEucJp) && !eucJp_.Step(b)) Drop(kEucJp);
  if ((live_ & 1u << kIso2022Jp) && !iso2022Jp_.Step(b)) Drop(kIso2022Jp);
  if ((live_ & 1u << kUtf16) && !utf16_.Step(b)) Drop(kUtf16);
}

void EncodingGuesser::Feed(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t from = i;
    if (idle_) {
      // Most of a Japanese text file is ASCII between its characters.
      while (i < n && Plain(s[i])) ++i;
      if (i != from) iso2022Jp_.Break();
    } else if (sevenBit_) {
      // Inside ISO-2022-JP's JIS X 0208 runs every byte is ASCII to the
      // others: only it takes a step.
      while (i < n && s[i] != 0 && s[i] < 0x80) {
        if (!iso2022Jp_.Step(s[i++])) {
          live_ &= static_cast<std::uint8_t>(~(1u << kIso2022Jp));
          failedAt_[kIso2022Jp] = offset_ + (i - 1 - from);
          break;
        }
      }
    }
    if (i != from) {
      offset_ += i - from;
      // ASCII between them ends a word of half-width katakana.
      utf8_.Break();
      shiftJis_.Break();
      eucJp_.Break();
    } else {
      Step(s[i++]);
      ++offset_;
    }
    // Which candidates are inside a character, without a branch for each
    // (which the bytes of Japanese text would mispredict): UTF-16 is never
    // idle for the 8-bit loops.
    const unsigned busy = static_cast<unsigned>(!utf8_.Idle()) << kUtf8 |
                          static_cast<unsigned>(!shiftJis_.Idle()) << kShiftJis |
                          static_cast<unsigned>(!eucJp_.Idle()) << kEucJp | 1u << kUtf16 |
                          static_cast<unsigned>(!iso2022Jp_.Idle()) << kIso2022Jp;
    const unsigned inside = busy & live_;
    const bool eightBitIdle = (inside & ~(1u << kIso2022Jp)) == 0;
    const bool isoIdle = (inside & 1u << kIso2022Jp) == 0;
    idle_ = eightBitIdle && isoIdle;
    sevenBit_ = eightBitIdle && !isoIdle;
  }
}

bool EncodingGuesser::Decided() const { return std::popcount(live_) == 1; }

EncodingGuess EncodingGuesser::Result(bool atEnd) const {
  EncodingGuess guess;
  std::uint8_t live = live_;
  std::uint64_t failedAt[kCount];
  std::copy(std::begin(failedAt_), std::end(failedAt_), failedAt);
  if (atEnd) {
    // A character the input ends inside does not decode.
    const bool idle[kCount] = {utf8_.Idle(), shiftJis_.Idle(), eucJp_.Idle(), iso2022Jp_.Idle(),
                               utf16_.Idle()};
    for (std::uint8_t c = 0; c < kCount; ++c) {
      if ((live & 1u << c) && !idle[c]) {
        live &= static_cast<std::uint8_t>(~(1u << c));
        failedAt[c] = offset_;
      }
    }
  }
  const auto has = [&](Candidate c) { return (live & 1u << c) != 0; };
  const Guessed names[kCount] = {
      mark_ ? Guessed::kUtf8WithMark : Guessed::kUtf8, Guessed::kShiftJis, Guessed::kEucJp,
      Guessed::kIso2022Jp, utf16_.BigEndian() ? Guessed::kUtf16BE : Guessed::kUtf16LE};

  if (live == 0) {
    // The one that read furthest, the first in the order above on a tie,
    // says where the input stops being text.
    Candidate furthest = kUtf8;
    for (std::uint8_t c = 1; c < kCount; ++c) {
      if (failedAt[c] > failedAt[furthest]) furthest = static_cast<Candidate>(c);
    }
    guess.encoding = Guessed::kUnknown;
    guess.furthest = names[furthest];
    guess.failedAt = failedAt[furthest];
    return guess;
  }
  if (has(kUtf16)) {
    guess.encoding = names[kUtf16];
    return guess;
  }
  if (has(kIso2022Jp) && iso2022Jp_.Signalled()) {
    guess.encoding = Guessed::kIso2022Jp;
    return guess;
  }
  if (highBytes_ == 0) {
    guess.encoding = Guessed::kAscii;
    return guess;
  }
  if (has(kUtf8) && mark_) {
    guess.encoding = Guessed::kUtf8WithMark;
    return guess;
  }

  // The rest by their scores; on a tie the first of UTF-8, Shift_JIS (the
  // ANSI code page of Japanese Windows), EUC-JP.
  struct Scored {
    Candidate candidate;
    std::int64_t score;
  };
  Scored ranked[3];
  std::size_t count = 0;
  if (has(kUtf8)) ranked[count++] = {kUtf8, utf8_.Score()};
  if (has(kShiftJis)) ranked[count++] = {kShiftJis, shiftJis_.Score()};
  if (has(kEucJp)) ranked[count++] = {kEucJp, eucJp_.Score()};
  std::stable_sort(ranked, ranked + count,
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  guess.encoding = names[ranked[0].candidate];
  if (count > 1 && ranked[0].score - ranked[1].score < kTooClose) {
    guess.runnerUp = names[ranked[1].candidate];
    guess.undecidedBytes = highBytes_;
  }
  return guess;
}

EncodingGuess GuessEncoding(std::string_view bytes) {
  EncodingGuesser guesser;
  // Pieces, so that a decided guess stops reading soon.
  constexpr std::size_t kPiece = 4096;
  for (std::size_t at = 0; at < bytes.size() && !guesser.Decided(); at += kPiece) {
    guesser.Feed(bytes.substr(at, kPiece));
  }
  return guesser.Result(guesser.Offset() == bytes.size());
}

std::string_view GuessedName(Guessed encoding) {
  switch (encoding) {
    case Guessed::kUnknown: return "unknown";
    case Guessed::kAscii: return "ascii";
    case Guessed::kUtf8: return "utf-8";
    case Guessed::kUtf8WithMark: return "utf-8 (byte order mark)";
    case Guessed::kUtf16LE: return "utf-16le (byte order mark)";
    case Guessed::kUtf16BE: return "utf-16be (byte order mark)";
    case Guessed::kShiftJis: return "shift_jis";
    case Guessed::kEucJp: return "euc-jp";
    case Guessed::kIso2022Jp: return "iso-2022-jp";
  }
  return "unknown";
}

std::string DescribeGuess(const EncodingGuess& guess) {
  std::string text(GuessedName(guess.encoding));
  if (guess.encoding == Guessed::kUnknown) {
    text += " (" + std::string(GuessedName(guess.furthest)) +
            " reads furthest, failing at byte offset " + std::to_string(guess.failedAt) + ")";
  } else if (guess.Ambiguous()) {
    text += " or " + std::string(GuessedName(guess.runnerUp)) + " (ambiguous: " +
            std::to_string(guess.undecidedBytes) +
            (guess.undecidedBytes == 1 ? " byte)" : " bytes)");
  }
  return text;
}

NamedEncoding ReadingOf(Guessed encoding) {
  switch (encoding) {
    case Guessed::kUtf16LE:
    case Guessed::kUtf16BE:
      return {Encoding::Utf16, 0};
    case Guessed::kShiftJis:
      return {Encoding::CodePage, 932};
    case Guessed::kEucJp:
      return {Encoding::CodePage, 51932};
    case Guessed::kIso2022Jp:
      return {Encoding::CodePage, 50220};
    case Guessed::kUnknown:
    case Guessed::kAscii:
    case Guessed::kUtf8:
    case Guessed::kUtf8WithMark:
      break;
  }
  return {Encoding::Utf8, 0};
}

}  // namespace quornel::engine
