// Character names read back from the packed table (its layout is described
// in tables/names/character_name_table.h).
#include "platform/web/character_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/unicode_properties.h"
#include "tables/names/character_name_table.h"

namespace quornel::platform::web {
namespace {

using names::CharacterNameTable;

constexpr char32_t kLastCodePoint = 0x10FFFF;

// A Hangul syllable's name is made from the short names of its jamo
// (leading consonant, vowel, trailing consonant), by the arithmetic that
// orders the syllables; the silent leading ieung and "no trailing consonant"
// are empty.
constexpr char32_t kHangulFirst = 0xAC00;
constexpr std::size_t kVowels = 21;
constexpr std::size_t kTrailings = 28;
constexpr std::string_view kLeadingJamo[] = {"G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S",
                                             "SS", "", "J", "JJ", "C", "K", "T", "P", "H"};
constexpr std::string_view kVowelJamo[kVowels] = {"A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE",
                                                  "OE", "YO", "U", "WEO", "WE", "WI", "YU", "EU", "YI", "I"};
constexpr std::string_view kTrailingJamo[kTrailings] = {"", "G", "GG", "GS", "N", "NJ", "NH", "D", "L", "LG",
                                                        "LM", "LB", "LS", "LT", "LP", "LH", "M", "B", "BS", "S",
                                                        "SS", "NG", "J", "C", "K", "T", "P", "H"};

std::string HangulSyllableName(char32_t c) {
  const std::size_t s = c - kHangulFirst;
  std::string name = "HANGUL SYLLABLE ";
  name += kLeadingJamo[s / (kVowels * kTrailings)];
  name += kVowelJamo[s / kTrailings % kVowels];
  name += kTrailingJamo[s % kTrailings];
  return name;
}

std::string HexName(const names::HexLabel& label, char32_t c) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(c));
  std::string name(label.prefix);
  name += digits;
  name += label.suffix;
  return name;
}

// The number of the word whose code begins at names[pos]; pos moves past it.
std::uint32_t ReadWordCode(const CharacterNameTable& t, std::size_t& pos) {
  const std::uint8_t b = t.names[pos++];
  if (b < t.frequent_words.size()) return t.frequent_words[b];
  const auto high = static_cast<std::uint32_t>(b - t.frequent_words.size());
  return high << 8 | t.names[pos++];
}

// Word `number`, read from the nearest word that shares nothing before it.
std::string Word(const CharacterNameTable& t, std::uint32_t number) {
  std::size_t pos = t.word_offsets[number / names::kWordsPerOffset];
  std::string word;
  for (std::uint32_t i = number - number % names::kWordsPerOffset;; ++i) {
    word.resize(t.words[pos++]);
    std::uint8_t ch = 0;
    do {
      ch = t.words[pos++];
      word += static_cast<char>(ch & ~names::kLastCharacter);
    } while ((ch & names::kLastCharacter) == 0);
    if (i == number) return word;
  }
}

// Stored name `index`, read from the nearest name that shares nothing
// before it: each name on the way keeps what it shares of the one before.
std::string StoredName(const CharacterNameTable& t, std::size_t index) {
  std::array<std::uint32_t, names::kMaxWords> words{};
  std::size_t count = 0;
  std::size_t pos = t.name_offsets[index / names::kNamesPerOffset];
  for (std::size_t i = index - index % names::kNamesPerOffset;; ++i) {
    const std::uint8_t header = t.names[pos++];
    const std::size_t shared = header >> 4;
    count = shared + (header & 0xF);
    for (std::size_t w = shared; w < count; ++w) words[w] = ReadWordCode(t, pos);
    if (i == index) break;
  }
  std::string name;
  for (std::size_t w = 0; w < count; ++w) {
    if (w != 0) name += ' ';
    name += Word(t, words[w]);
  }
  return name;
}

}  // namespace

std::string TableCharacterName(char32_t c) {
  if (c > kLastCodePoint) return {};
  const CharacterNameTable& t = names::CharacterNames();
  // The run holding `c`: the last one beginning at or before it (the first
  // begins at U+0000).
  const auto after = std::upper_bound(t.run_firsts.begin(), t.run_firsts.end(), c);
  const auto run = static_cast<std::size_t>(std::distance(t.run_firsts.begin(), after)) - 1;
  const std::uint16_t kind = t.run_kinds[run];
  if (kind == names::kHangulRun) return HangulSyllableName(c);
  if (kind >= names::kHexRun) return HexName(t.hex_labels[kind - names::kHexRun], c);
  return StoredName(t, kind + (c - t.run_firsts[run]));
}

}  // namespace quornel::platform::web

// The web build's CharacterName. Natively the table is compiled only for the
// test that holds it to ICU, and CharacterName is the POSIX backend's, which
// asks ICU itself.
#ifdef __EMSCRIPTEN__
namespace quornel::platform {

std::string CharacterName(char32_t c) { return web::TableCharacterName(c); }

}  // namespace quornel::platform
#endif
