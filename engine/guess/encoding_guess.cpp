#include "engine/guess/encoding_guess.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void EncodingGuesser::Drop(Candidate c, std::uint64_t at) {
  live_ &= static_cast<std::uint8_t>(~(1u << c));
  failedAt_[c] = at;
}

namespace {

// The bytes of the piece below 80, sixteen at a look where SSE2 is there:
// how many there are from `i` on, up to `end`.
std::size_t AsciiRun(const std::uint8_t* s, std::size_t i, std::size_t end) {
  const std::size_t from = i;
#if defined(__SSE2__)
  while (i + 16 <= end &&
         _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))) == 0) {
    i += 16;
  }
#endif
  while (i < end && s[i] < 0x80) ++i;
  return i - from;
}

}  // namespace

// A candidate reads the whole piece on its own, a tight loop each: none
// depends on another. Between characters, the ASCII that all of them read
// alike (only ends a word of half-width katakana) is passed at a look;
// ISO-2022-JP stops at its escape and shift bytes.
template <class Reader>
void EncodingGuesser::Read(Candidate c, Reader& reader, const std::uint8_t* s, std::size_t end,
                           std::size_t n) {
  if (!(live_ & 1u << c)) return;
  const bool seven = c == kIso2022Jp;
  std::size_t i = 0;
  while (i < end) {
    if (reader.Idle()) {
      if constexpr (!std::is_same_v<Reader, guess::Iso2022JpReader>) {
        if (const std::size_t taken = reader.Characters(s + i, end - i); taken != 0) {
          i += taken;
          continue;
        }
      }
      std::size_t run = seven ? 0 : AsciiRun(s, i, end);
      if (seven) {
        while (i + run < end && Plain(s[i + run])) ++run;
      }
      if (run != 0) {
        reader.Break();
        i += run;
        continue;
      }
    }
    if constexpr (std::is_same_v<Reader, guess::Iso2022JpReader>) {
      if (const std::size_t pairs = reader.Characters(s + i, end - i); pairs != 0) {
        i += pairs;
        continue;
      }
    }
    if (!reader.Step(s[i])) {
      Drop(c, offset_ + i);
      return;
    }
    ++i;
  }
  // U+0000 would end the text the filters get: the host refuses it in
  // every encoding, so a file with one is binary to the guess.
  if (end < n) Drop(c, offset_ + end);
}

void EncodingGuesser::Feed(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  constexpr std::uint8_t kMark[3] = {0xEF, 0xBB, 0xBF};
  for (std::size_t k = 0; k < n && offset_ + k < 3; ++k) {
    mark_ = (offset_ + k == 0 || mark_) && s[k] == kMark[offset_ + k];
  }
  std::size_t k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= n; k += 16) {
    highBytes_ += static_cast<unsigned>(
        std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k))))));
  }
#endif
  for (; k < n; ++k) highBytes_ += s[k] >> 7;
  const void* zero = n != 0 ? std::memchr(s, 0, n) : nullptr;
  const std::size_t end = zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - s) : n;
  Read(kUtf8, utf8_, s, end, n);
  Read(kShiftJis, shiftJis_, s, end, n);
  Read(kEucJp, eucJp_, s, end, n);
  Read(kIso2022Jp, iso2022Jp_, s, end, n);
  // UTF-16 reads every byte: a zero byte is half of most of its units.
  if (live_ & 1u << kUtf16) {
    for (std::size_t k = 0; k < n; ++k) {
      if (!utf16_.Step(s[k])) {
        Drop(kUtf16, offset_ + k);
        break;
      }
    }
  }
  offset_ += n;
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

std::optional<std::string_view> DecodableName(Guessed encoding) {
  switch (encoding) {
    case Guessed::kUnknown: return std::nullopt;
    case Guessed::kUtf8WithMark: return "utf-8-sig";
    case Guessed::kUtf16LE:
    case Guessed::kUtf16BE: return "utf-16";
    default: return GuessedName(encoding);
  }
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
