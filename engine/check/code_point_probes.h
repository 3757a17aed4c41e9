// How the check rules learn what a filter or a code page does to each code
// point: the code points go in as one text, each with a line feed after it,
// and the answer comes back a line per code point. This file holds that
// text, the walk over the answer, and the code page trips the ansi and
// shift_jis rules rest on, in a reference form and a fast one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quornel::engine {

inline constexpr char32_t kCodePointCount = 0x110000;

// Whether `c` can be asked about alone: every scalar value but U+0000
// (which would end the text) and the line feed that separates the code
// points. The mapping filters and the code page trips go one code point at
// a time, and a line feed passes through both unchanged.
[[nodiscard]] constexpr bool Askable(char32_t c) {
  return c != 0 && c != u'\n' && !(c >= 0xD800 && c <= 0xDFFF) && c < kCodePointCount;
}

// Code points to ask about, and the text that asks: each of them with a
// line feed after it.
struct AskedCodePoints {
  std::vector<char32_t> points;
  std::u16string separated;

  void Add(char32_t c);
};

// Every askable code point.
[[nodiscard]] AskedCodePoints EveryAskableCodePoint();

// Walks an answer a line at a time: the piece before each line feed, in
// order, one per code point asked about.
template <class Char>
class PieceWalk {
 public:
  explicit PieceWalk(std::basic_string_view<Char> text) : text_(text) {}
  [[nodiscard]] bool Next(std::basic_string_view<Char>& piece) {
    // Pieces are a character or two long: a plain loop finds their end
    // sooner than a call to memchr.
    std::size_t at = start_;
    while (at < text_.size() && text_[at] != Char('\n')) ++at;
    if (at == text_.size()) return false;
    piece = text_.substr(start_, at - start_);
    start_ = at + 1;
    return true;
  }
  // Every piece was taken and each ended with a line feed.
  [[nodiscard]] bool AtEnd() const { return start_ == text_.size(); }

 private:
  std::basic_string_view<Char> text_;
  std::size_t start_ = 0;
};

// Whether `piece` is the code point `c` alone, in UTF-16.
[[nodiscard]] bool IsItself(std::u16string_view piece, char32_t c);

// Code points from `first` to `last` that a trip through a code page and
// back changes alike: to `back`, and with `defaultOnly` when the code page
// wrote only its default character for each.
struct CodePageTrip {
  char32_t first = 0, last = 0;
  std::u16string_view back;
  bool defaultOnly = false;
};

enum class TripResult {
  kDone,
  kRefused,         // the platform would not convert the text
  kLineFeedsLost,   // the answer does not keep one line per code point
};

// The reference: every code point of `asked` converted to `codePage` and
// back in one text, and `each` called for each one the trip changes.
[[nodiscard]] TripResult EachChangedByCodePage(std::uint32_t codePage, const AskedCodePoints& asked,
                                               const std::function<void(const CodePageTrip&)>& each);

// The same for every askable code point, where `codePage` is a byte table:
// the Basic Multilingual Plane is converted and each distinct character the
// code page wrote is decoded once, and U+10000 stands for all the
// supplementary planes. `each` learns of the same code points as from the
// reference over EveryAskableCodePoint(), with the same results, but in
// stretches: neighbours that came out as the same character go together.
// Nullopt, before any call, for a code page that is no byte table, which
// the reference must serve.
[[nodiscard]] std::optional<TripResult> EachChangedByByteTable(std::uint32_t codePage,
                                                              const std::function<void(const CodePageTrip&)>& each);

}  // namespace quornel::engine
