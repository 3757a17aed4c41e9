// Unicode character names, packed for the web build, which has no ICU.
// gen_character_names.cpp asks ICU for the name of every code point and
// writes character_names.cpp; platform/web/character_names.cpp reads it back
// (web::TableCharacterName). The layout, which both sides share:
//
// The code space is cut into runs of consecutive code points whose names are
// made the same way; run_firsts[i] is where run i begins (run 0 at U+0000),
// and run_kinds[i] says how its names are made:
//   - below kHexRun, the names are stored, one per code point: the run's
//     first name is stored name number run_kinds[i], the next one after it;
//   - kHexRun + h: hex_labels[h].prefix, the code point in hex (at least four
//     digits), hex_labels[h].suffix ("CJK UNIFIED IDEOGRAPH-4E00",
//     "<unassigned-0378>"); ICU makes these names, so nothing is stored;
//   - kHangulRun: the Hangul syllables, named from their jamo.
//
// Stored names are words separated by spaces. Each word of the word list has
// a number; a name is a header byte, (shared << 4) | own, then the codes of
// its own words: it begins with the first `shared` words of the name before
// it, then has `own` words of its own. A word's code is one byte b when b <
// frequent_words.size() (word frequent_words[b], the commonest words), else
// two bytes b, n (word ((b - frequent_words.size()) << 8) | n). Every
// kNamesPerOffset-th name shares nothing and begins at name_offsets[its
// number / kNamesPerOffset], so a lookup reads at most that many headers.
//
// The word list is in byte order, each word a byte of how many leading
// characters it shares with the word before it, then the rest of its
// characters (ASCII), the last with bit 7 set. Every kWordsPerOffset-th word
// shares nothing and begins at word_offsets[its number / kWordsPerOffset].
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quornel::platform::names {

inline constexpr std::uint16_t kHexRun = 0xFF00;
inline constexpr std::uint16_t kHangulRun = 0xFFFF;

inline constexpr std::size_t kNamesPerOffset = 32;
inline constexpr std::size_t kWordsPerOffset = 16;
// The most words a name has: its header counts them in four bits.
inline constexpr std::size_t kMaxWords = 15;
inline constexpr std::uint8_t kLastCharacter = 0x80;

struct HexLabel {
  std::string_view prefix;
  std::string_view suffix;
};

struct CharacterNameTable {
  std::span<const char32_t> run_firsts;
  std::span<const std::uint16_t> run_kinds;
  std::span<const HexLabel> hex_labels;
  std::span<const std::uint8_t> names;
  std::span<const std::uint32_t> name_offsets;
  std::span<const std::uint16_t> frequent_words;
  std::span<const std::uint8_t> words;
  std::span<const std::uint32_t> word_offsets;
};

// The Unicode version whose names the table holds (ICU's U_UNICODE_VERSION
// when it was written, "15.0").
extern const char kUnicodeVersion[];

[[nodiscard]] const CharacterNameTable& CharacterNames();

}  // namespace quornel::platform::names
