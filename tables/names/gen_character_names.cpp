// Writes character_names.cpp: the name ICU gives every code point
// (u_charName with U_EXTENDED_CHAR_NAME, as the POSIX backend's
// CharacterName answers), packed as character_name_table.h describes, for the
// web build, which has no ICU. README.md beside it says how to build and run
// it; a normal build does neither.
//
// Usage: quornel_gen_character_names OUTPUT.cpp
#include <unicode/uchar.h>
#include <unicode/utypes.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/names/character_name_table.h"

namespace {

namespace names = quornel::platform::names;

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;
constexpr std::size_t kLineWidth = 100;

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "gen_character_names: " << message << '\n';
  std::exit(1);
}

std::string Hex(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
  return buffer;
}

std::string IcuName(char32_t c) {
  char buffer[256];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length =
      u_charName(static_cast<UChar32>(c), U_EXTENDED_CHAR_NAME, buffer, sizeof buffer, &status);
  if (U_FAILURE(status) || length <= 0) {
    Fail("ICU gives no name for U+" + Hex(c) + " (" + u_errorName(status) + ")");
  }
  return std::string(buffer, static_cast<std::size_t>(length));
}

// How a run's names are made: stored, a prefix and the code point in hex (a
// suffix after it), or a Hangul syllable's.
struct Kind {
  enum Type { kStored, kHex, kHangul } type = kStored;
  std::string prefix;
  std::string suffix;
  bool operator==(const Kind&) const = default;
};

// ICU's labels ("<unassigned-0378>") and its algorithmic names ("CJK UNIFIED
// IDEOGRAPH-4E00") are found by their shape, not by a list of prefixes, so a
// new algorithmic range in a later Unicode costs nothing to store.
Kind Classify(char32_t c, const std::string& name) {
  if (c >= kHangulFirst && c <= kHangulLast) {
    if (!name.starts_with("HANGUL SYLLABLE ")) Fail("U+" + Hex(c) + " is not a Hangul syllable: " + name);
    return {Kind::kHangul, "", ""};
  }
  const std::string hex = Hex(c);
  for (const std::string_view suffix : {std::string_view(), std::string_view(">")}) {
    std::string_view rest = name;
    if (!rest.ends_with(suffix)) continue;
    rest.remove_suffix(suffix.size());
    if (rest.size() > hex.size() && rest.ends_with(hex)) {
      rest.remove_suffix(hex.size());
      // The generated source writes the prefix as a string literal.
      if (rest.find_first_of("\"\\") != std::string_view::npos) Fail("U+" + Hex(c) + "'s label needs escapes");
      return {Kind::kHex, std::string(rest), std::string(suffix)};
    }
  }
  return {};
}

std::vector<std::string> Words(char32_t c, const std::string& name) {
  std::vector<std::string> words;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = std::min(name.find(' ', begin), name.size());
    words.push_back(name.substr(begin, end - begin));
    if (words.back().empty()) Fail("the name of U+" + Hex(c) + " has an empty word: '" + name + "'");
    if (end == name.size()) break;
    begin = end + 1;
  }
  for (const char ch : name) {
    // Bit 7 marks a word's last character in the word list.
    if (ch < 0x20 || ch > 0x7E) Fail("the name of U+" + Hex(c) + " is not printable ASCII");
  }
  if (words.size() > names::kMaxWords) Fail("the name of U+" + Hex(c) + " has too many words");
  return words;
}

struct Run {
  char32_t first;
  Kind kind;
  std::size_t first_name;  // a stored run's first name
};

struct Table {
  std::vector<char32_t> run_firsts;
  std::vector<std::string> run_kinds;  // as the generated source spells them
  std::vector<std::pair<std::string, std::string>> hex_labels;
  std::vector<std::uint8_t> names;
  std::vector<std::uint32_t> name_offsets;
  std::vector<std::uint16_t> frequent_words;
  std::vector<std::uint8_t> words;
  std::vector<std::uint32_t> word_offsets;
  std::size_t stored_names = 0;
  std::size_t word_count = 0;
};

std::size_t SharedLength(const auto& a, const auto& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

Table Build() {
  std::vector<Run> runs;
  std::vector<std::vector<std::string>> stored;
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    const std::string name = IcuName(c);
    const Kind kind = Classify(c, name);
    if (runs.empty() || !(runs.back().kind == kind)) runs.push_back({c, kind, stored.size()});
    if (kind.type == Kind::kStored) stored.push_back(Words(c, name));
  }
  if (stored.size() > names::kHexRun) Fail("too many stored names for a run's kind to number them");

  Table table;
  table.stored_names = stored.size();
  for (const Run& run : runs) {
    table.run_firsts.push_back(run.first);
    switch (run.kind.type) {
      case Kind::kStored:
        table.run_kinds.push_back(std::to_string(run.first_name));
        break;
      case Kind::kHangul:
        table.run_kinds.push_back("kHangulRun");
        break;
      case Kind::kHex: {
        const std::pair<std::string, std::string> label{run.kind.prefix, run.kind.suffix};
        auto it = std::find(table.hex_labels.begin(), table.hex_labels.end(), label);
        if (it == table.hex_labels.end()) it = table.hex_labels.insert(it, label);
        const auto index = static_cast<std::size_t>(it - table.hex_labels.begin());
        if (names::kHexRun + index >= names::kHangulRun) Fail("too many hex labels");
        table.run_kinds.push_back("kHexRun + " + std::to_string(index));
        break;
      }
    }
  }

  // The word list in byte order, and how often each word is used.
  std::map<std::string, std::size_t> uses;
  for (const auto& name : stored) {
    for (const std::string& word : name) ++uses[word];
  }
  std::map<std::string, std::uint32_t> number;
  for (const auto& [word, count] : uses) number.emplace(word, static_cast<std::uint32_t>(number.size()));
  table.word_count = number.size();

  // As many one-byte codes as the two-byte ones leave room for.
  const std::size_t leads = (number.size() + 255) / 256;
  if (leads > 255) Fail("too many words for two-byte codes");
  const std::size_t one_byte = std::min(number.size(), 256 - leads);
  std::vector<std::pair<std::size_t, std::string>> by_use;
  for (const auto& [word, count] : uses) by_use.emplace_back(count, word);
  std::sort(by_use.begin(), by_use.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  std::vector<int> one_byte_code(number.size(), -1);
  for (std::size_t i = 0; i < one_byte; ++i) {
    const std::uint32_t n = number[by_use[i].second];
    table.frequent_words.push_back(static_cast<std::uint16_t>(n));
    one_byte_code[n] = static_cast<int>(i);
  }

  std::vector<std::uint32_t> previous;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    std::vector<std::uint32_t> own;
    for (const std::string& word : stored[i]) own.push_back(number[word]);
    std::size_t shared = 0;
    if (i % names::kNamesPerOffset == 0) {
      table.name_offsets.push_back(static_cast<std::uint32_t>(table.names.size()));
    } else {
      shared = SharedLength(previous, own);
    }
    table.names.push_back(static_cast<std::uint8_t>(shared << 4 | (own.size() - shared)));
    for (std::size_t w = shared; w < own.size(); ++w) {
      if (one_byte_code[own[w]] >= 0) {
        table.names.push_back(static_cast<std::uint8_t>(one_byte_code[own[w]]));
      } else {
        table.names.push_back(static_cast<std::uint8_t>(one_byte + (own[w] >> 8)));
        table.names.push_back(static_cast<std::uint8_t>(own[w] & 0xFF));
      }
    }
    previous = std::move(own);
  }

  std::string_view before;
  std::size_t i = 0;
  for (const auto& [word, n] : number) {
    std::size_t shared = 0;
    if (i++ % names::kWordsPerOffset == 0) {
      table.word_offsets.push_back(static_cast<std::uint32_t>(table.words.size()));
    } else {
      // In byte order a word never is a prefix of the one before it, so
      // something of it is always left to write.
      shared = std::min<std::size_t>(SharedLength(before, word), 255);
    }
    table.words.push_back(static_cast<std::uint8_t>(shared));
    for (std::size_t k = shared; k < word.size(); ++k) {
      const auto ch = static_cast<std::uint8_t>(word[k]);
      table.words.push_back(k + 1 == word.size() ? ch | names::kLastCharacter : ch);
    }
    before = word;
  }
  return table;
}

// The values, comma-separated, wrapped and indented as an initializer.
template <typename T, typename Spell>
void WriteValues(std::ostream& out, const std::vector<T>& values, Spell spell) {
  std::string line = "   ";
  for (const T& value : values) {
    std::string item = " ";
    item += spell(value);
    item += ',';
    if (line.size() + item.size() > kLineWidth) {
      out << line << '\n';
      line = "   ";
    }
    line += item;
  }
  if (line.size() > 3) out << line << '\n';
}

template <typename T>
void WriteNumbers(std::ostream& out, std::string_view type, std::string_view name, const std::vector<T>& values) {
  out << "constexpr " << type << ' ' << name << '[' << values.size() << "] = {\n";
  WriteValues(out, values, [](T v) { return std::to_string(v); });
  out << "};\n";
}

std::size_t TableBytes(const Table& t) {
  std::size_t labels = 0;
  for (const auto& [prefix, suffix] : t.hex_labels) labels += prefix.size() + suffix.size();
  return t.run_firsts.size() * sizeof(char32_t) + t.run_kinds.size() * sizeof(std::uint16_t) + labels +
         t.names.size() + t.name_offsets.size() * sizeof(std::uint32_t) +
         t.frequent_words.size() * sizeof(std::uint16_t) + t.words.size() +
         t.word_offsets.size() * sizeof(std::uint32_t);
}

std::string Summary(const Table& t) {
  std::ostringstream s;
  s << t.run_firsts.size() << " runs, " << t.stored_names << " stored names in " << t.names.size() << " bytes, "
    << t.word_count << " words in " << t.words.size() << " bytes: " << TableBytes(t) << " bytes in all";
  return s.str();
}

void Write(std::ostream& out, const Table& t) {
  out << "// Generated by tables/names/gen_character_names.cpp from the character names of\n"
      << "// ICU " << U_ICU_VERSION << " (Unicode " << U_UNICODE_VERSION << "); do not edit. "
      << "Rebuild as tables/names/README.md says.\n"
      << "// " << Summary(t) << ".\n\n"
      << "#include \"tables/names/character_name_table.h\"\n\n"
      << "#include <cstdint>\n\n"
      << "namespace quornel::platform::names {\n\n"
      << "const char kUnicodeVersion[] = \"" << U_UNICODE_VERSION << "\";\n\n"
      << "namespace {\n\n";
  out << "constexpr char32_t kRunFirsts[" << t.run_firsts.size() << "] = {\n";
  WriteValues(out, t.run_firsts, [](char32_t c) { return "0x" + Hex(c); });
  out << "};\n";
  out << "constexpr std::uint16_t kRunKinds[" << t.run_kinds.size() << "] = {\n";
  WriteValues(out, t.run_kinds, [](const std::string& k) { return k; });
  out << "};\n";
  out << "constexpr HexLabel kHexLabels[" << t.hex_labels.size() << "] = {\n";
  for (const auto& [prefix, suffix] : t.hex_labels) out << "    {\"" << prefix << "\", \"" << suffix << "\"},\n";
  out << "};\n";
  WriteNumbers(out, "std::uint8_t", "kNames", t.names);
  WriteNumbers(out, "std::uint32_t", "kNameOffsets", t.name_offsets);
  WriteNumbers(out, "std::uint16_t", "kFrequentWords", t.frequent_words);
  WriteNumbers(out, "std::uint8_t", "kWords", t.words);
  WriteNumbers(out, "std::uint32_t", "kWordOffsets", t.word_offsets);
  out << "\n}  // namespace\n\n"
      << "const CharacterNameTable& CharacterNames() {\n"
      << "  static constexpr CharacterNameTable kTable{kRunFirsts,   kRunKinds,      kHexLabels, kNames,\n"
      << "                                             kNameOffsets, kFrequentWords, kWords,     kWordOffsets};\n"
      << "  return kTable;\n"
      << "}\n\n"
      << "}  // namespace quornel::platform::names\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " OUTPUT.cpp\n";
    return 2;
  }
  const Table table = Build();
  std::ostringstream text;
  Write(text, table);
  std::ofstream file(argv[1], std::ios::binary);
  file << text.str();
  file.close();
  if (!file) Fail(std::string("cannot write ") + argv[1]);
  std::cout << argv[1] << ": Unicode " << U_UNICODE_VERSION << ", " << Summary(table) << "; " << text.str().size()
            << " bytes of source\n";
  return 0;
}
