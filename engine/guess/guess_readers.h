// The candidates of the encoding guess, each a small state machine that
// takes the input a byte at a time: Step is false for a byte the encoding
// cannot have there (the candidate is then out), and Score adds up the
// weights (guess_weights.h) of the characters read so far. Each takes the
// byte sequences the host's decoder of that encoding takes, or fewer; a
// well-formed code nothing is assigned to (which the decoder refuses) only
// weighs heavily against it, so that a file in a newer character set is
// still taken for what it nearly is and the decoder names the offset of
// the code it lacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/guess/guess_weights.h"
#include "platform/utf8_rules.h"

namespace quornel::engine::guess {

// Strict UTF-8 by platform/utf8_rules.h.
class Utf8Reader {
 public:
  bool Step(std::uint8_t b) {
    if (need_ == 0) {
      if (b < 0x80) {
        kana_.Break();
        return true;
      }
      const std::size_t length = platform::Utf8LeadLength(b);
      if (length == 0) return false;
      const platform::Utf8ByteRange second = platform::Utf8SecondByteRange(b);
      low_ = second.low;
      high_ = second.high;
      value_ = b & (0x7Fu >> length);
      need_ = static_cast<std::uint8_t>(length - 1);
      return true;
    }
    if (b < low_ || b > high_) return false;
    low_ = 0x80;
    high_ = 0xBF;
    value_ = value_ << 6 | (b & 0x3Fu);
    if (--need_ == 0) {
      if (value_ >= 0xFF61 && value_ <= 0xFF9F) {
        score_ += kana_.Weigh(value_ - 0xFF61);
      } else {
        kana_.Break();
        // Most characters are 932's, whose weights are a table's.
        const int known = value_ < 0x10000 ? weights_.bmp[value_] : 0;
        score_ += known != 0 ? known : UnicodeWeight(value_);
      }
    }
    return true;
  }
  [[nodiscard]] bool Idle() const { return need_ == 0; }
  [[nodiscard]] std::int64_t Score() const { return score_; }
  void Break() { kana_.Break(); }
  // Between characters, the three-byte characters of E1-EC (kana and most
  // kanji) from s[0] on, as Step takes them a byte at a time: the bytes
  // taken.
  std::size_t Characters(const std::uint8_t* s, std::size_t n) {
    std::size_t i = 0;
    const auto trail = [](std::uint8_t b) { return (b & 0xC0) == 0x80; };
    while (i + 2 < n && s[i] >= 0xE1 && s[i] <= 0xEC && trail(s[i + 1]) && trail(s[i + 2])) {
      const char32_t c = (s[i] & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
      const int known = weights_.bmp[c];
      score_ += known != 0 ? known : UnicodeWeight(c);
      i += 3;
    }
    if (i != 0) kana_.Break();
    return i;
  }

 private:
  const WeightTables& weights_ = Tables();
  KanaRun kana_;
  std::uint8_t need_ = 0;
  std::uint8_t low_ = 0x80, high_ = 0xBF;
  char32_t value_ = 0;
  std::int64_t score_ = 0;
};

// Shift_JIS as code page 932 has it: single bytes 00-7F and half-width
// katakana A1-DF; lead bytes 81-9F and E0-FC, each with a trail byte 40-7E
// or 80-FC. 80, A0 and FD-FF, which 932 reads as private or control
// characters, are no part of Japanese text.
class ShiftJisReader {
 public:
  bool Step(std::uint8_t b) {
    if (lead_ == 0) {
      if (b < 0x80) {
        kana_.Break();
        return true;
      }
      if (b >= 0xA1 && b <= 0xDF) {
        score_ += kana_.Weigh(b - 0xA1u);
        return true;
      }
      if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
        lead_ = b;
        return true;
      }
      return false;
    }
    if (b < 0x40 || b == 0x7F || b > 0xFC) return false;
    kana_.Break();
    score_ += weights_.pairs[PairIndex(lead_, b)];
    lead_ = 0;
    return true;
  }
  [[nodiscard]] bool Idle() const { return lead_ == 0; }
  [[nodiscard]] std::int64_t Score() const { return score_; }
  void Break() { kana_.Break(); }
  // Between characters, the pairs from s[0] on, as Step takes them a byte
  // at a time: the bytes taken.
  std::size_t Characters(const std::uint8_t* s, std::size_t n) {
    std::size_t i = 0;
    const auto lead = [](std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    const auto trail = [](std::uint8_t b) { return b >= 0x40 && b != 0x7F && b <= 0xFC; };
    while (i + 1 < n && lead(s[i]) && trail(s[i + 1])) {
      score_ += weights_.pairs[PairIndex(s[i], s[i + 1])];
      i += 2;
    }
    if (i != 0) kana_.Break();
    return i;
  }

 private:
  const WeightTables& weights_ = Tables();
  KanaRun kana_;
  std::uint8_t lead_ = 0;
  std::int64_t score_ = 0;
};

// EUC-JP: JIS X 0208 as pairs of A1-FE, half-width katakana after SS2
// (8E A1-DF), JIS X 0212 after SS3 (8F and two bytes A1-FE).
class EucJpReader {
 public:
  bool Step(std::uint8_t b) {
    const bool high = b >= 0xA1 && b <= 0xFE;
    switch (state_) {
      case State::kIdle:
        if (b < 0x80) {
          kana_.Break();
          return true;
        }
        if (b == 0x8E) {
          state_ = State::kKana;
        } else if (b == 0x8F) {
          state_ = State::kX0212First;
        } else if (high) {
          lead_ = b;
          state_ = State::kPair;
        } else {
          return false;
        }
        return true;
      case State::kKana:
        if (b < 0xA1 || b > 0xDF) return false;
        score_ += kana_.Weigh(b - 0xA1u);
        state_ = State::kIdle;
        return true;
      case State::kX0212First:
        if (!high) return false;
        state_ = State::kX0212Second;
        return true;
      case State::kX0212Second:
        if (!high) return false;
        score_ += kJisX0212;
        break;
      case State::kPair:
        if (!high) return false;
        score_ += weights_.jis[(lead_ - 0xA1u) * 94u + (b - 0xA1u)];
        break;
    }
    kana_.Break();
    state_ = State::kIdle;
    return true;
  }
  [[nodiscard]] bool Idle() const { return state_ == State::kIdle; }
  [[nodiscard]] std::int64_t Score() const { return score_; }
  void Break() { kana_.Break(); }
  // Between characters, the JIS X 0208 pairs from s[0] on, as Step takes
  // them a byte at a time: the bytes taken.
  std::size_t Characters(const std::uint8_t* s, std::size_t n) {
    std::size_t i = 0;
    const auto high = [](std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; };
    while (i + 1 < n && high(s[i]) && high(s[i + 1])) {
      score_ += weights_.jis[(s[i] - 0xA1u) * 94u + (s[i + 1] - 0xA1u)];
      i += 2;
    }
    if (i != 0) kana_.Break();
    return i;
  }

 private:
  const WeightTables& weights_ = Tables();
  KanaRun kana_;
  enum class State : std::uint8_t { kIdle, kKana, kX0212First, kX0212Second, kPair };
  State state_ = State::kIdle;
  std::uint8_t lead_ = 0;
  std::int64_t score_ = 0;
};

// ISO-2022-JP as the host's decoder of 50220 reads it: 7-bit bytes; ESC ( B
// and ESC ( J to ASCII, ESC $ B and ESC $ @ to JIS X 0208 (pairs of
// 21-7E), ESC ( I and SO ... SI to half-width katakana (21-5F); controls
// and the space in every mode. Any other escape sequence (JIS X 0212's
// ESC $ ( D among them) is out, as the decoder refuses it.
class Iso2022JpReader {
 public:
  bool Step(std::uint8_t b) {
    if (escape_ != Escape::kNone) return StepEscape(b);
    if (first_ != 0) {
      if (b < 0x21 || b > 0x7E) return false;
      kana_.Break();
      score_ += weights_.jis[(first_ - 0x21u) * 94u + (b - 0x21u)];
      first_ = 0;
      return true;
    }
    if (b == 0x1B) {
      escape_ = Escape::kEsc;
      return true;
    }
    if (b == 0x0E || b == 0x0F) {
      shifted_ = b == 0x0E;
      signalled_ = true;
      return true;
    }
    if (b >= 0x80) return false;
    if (b < 0x21 || b == 0x7F) {
      kana_.Break();
    } else if (shifted_ || mode_ == Mode::kKana) {
      if (b > 0x5F) return false;
      score_ += kana_.Weigh(b - 0x21u);
    } else if (mode_ == Mode::kKanji) {
      first_ = b;
    } else {
      kana_.Break();
    }
    return true;
  }
  [[nodiscard]] bool Idle() const {
    return escape_ == Escape::kNone && first_ == 0 && mode_ == Mode::kAscii && !shifted_;
  }
  // In JIS X 0208 between characters, the pairs of 21-7E from s[0] on, as
  // Step takes them a byte at a time: the bytes taken.
  std::size_t Characters(const std::uint8_t* s, std::size_t n) {
    if (mode_ != Mode::kKanji || escape_ != Escape::kNone || first_ != 0 || shifted_) return 0;
    std::size_t i = 0;
    const auto graphic = [](std::uint8_t b) { return b >= 0x21 && b <= 0x7E; };
    while (i + 1 < n && graphic(s[i]) && graphic(s[i + 1])) {
      score_ += weights_.jis[(s[i] - 0x21u) * 94u + (s[i + 1] - 0x21u)];
      i += 2;
    }
    if (i != 0) kana_.Break();
    return i;
  }
  [[nodiscard]] std::int64_t Score() const { return score_; }
  void Break() { kana_.Break(); }
  // Whether an escape sequence or a shift came: text that has one is
  // ISO-2022-JP, whatever else could read it.
  [[nodiscard]] bool Signalled() const { return signalled_; }

 private:
  const WeightTables& weights_ = Tables();
  enum class Mode : std::uint8_t { kAscii, kKanji, kKana };
  enum class Escape : std::uint8_t { kNone, kEsc, kParen, kDollar };

  bool StepEscape(std::uint8_t b) {
    const Escape at = escape_;
    escape_ = Escape::kNone;
    switch (at) {
      case Escape::kEsc:
        if (b == '(') escape_ = Escape::kParen;
        else if (b == '$') escape_ = Escape::kDollar;
        else return false;
        return true;
      case Escape::kParen:
        if (b == 'B' || b == 'J') mode_ = Mode::kAscii;
        else if (b == 'I') mode_ = Mode::kKana;
        else return false;
        break;
      case Escape::kDollar:
        if (b != 'B' && b != '@') return false;
        mode_ = Mode::kKanji;
        break;
      case Escape::kNone:
        break;
    }
    signalled_ = true;
    return true;
  }

  KanaRun kana_;
  Mode mode_ = Mode::kAscii;
  Escape escape_ = Escape::kNone;
  bool shifted_ = false;
  bool signalled_ = false;
  std::uint8_t first_ = 0;  // the first byte of a JIS X 0208 pair
  std::int64_t score_ = 0;
};

// UTF-16 that begins with a byte order mark (FF FE little-endian, FE FF
// big-endian): surrogates in pairs, no U+0000, which the host refuses.
class Utf16Reader {
 public:
  bool Step(std::uint8_t b) {
    ++count_;
    if (count_ == 1) {
      first_ = b;
      return b == 0xFF || b == 0xFE;
    }
    if (count_ == 2) {
      if (!((first_ == 0xFF && b == 0xFE) || (first_ == 0xFE && b == 0xFF))) return false;
      bigEndian_ = first_ == 0xFE;
      return true;
    }
    if (count_ % 2 == 1) {
      first_ = b;
      return true;
    }
    const auto unit = static_cast<char16_t>(bigEndian_ ? first_ << 8 | b : b << 8 | first_);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (unit == 0 || low != highPending_) return false;
    highPending_ = high;
    return true;
  }
  // Between characters, after the mark.
  [[nodiscard]] bool Idle() const { return count_ >= 2 && count_ % 2 == 0 && !highPending_; }
  [[nodiscard]] bool BigEndian() const { return bigEndian_; }

 private:
  std::uint64_t count_ = 0;
  std::uint8_t first_ = 0;
  bool bigEndian_ = false;
  bool highPending_ = false;
};

}  // namespace quornel::engine::guess
