// How `quornel check` writes what it found: lines and columns counted in
// characters (code points, so 𠮟 is one column), the characters named as
// Unicode names them, in one of four formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/check/check_rules.h"
#include "engine/codec/text_codec.h"
#include "engine/text/messages.h"

namespace quornel::engine {

enum class CheckFormat { Text, Json, Github, Sarif };

// "text", "json", "github", "sarif".
std::optional<CheckFormat> ParseCheckFormat(std::string_view name);

// A finding placed in its file: 1-based line and column, the column after
// its last character, and its characters as code points.
struct LocatedFinding {
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t endColumn = 0;
  std::string rule;
  std::u32string found;
  std::optional<std::u32string> replacement;
  // Where several rules flag the same characters, one finding speaks for the
  // place and names the others' rules; they stay silent in the text output.
  bool speaks = true;
  std::vector<std::string> also;
};

// Places each finding of `text` (in text order) by its line and column, and
// marks who speaks for each place (GroupByPlace).
std::vector<LocatedFinding> Locate(std::u16string_view text, const std::vector<CheckFinding>& findings,
                                   const std::vector<std::string>& ruleNames);

// Decodes a text fed a piece at a time and places the findings of `rules`
// in it, as Scan and Locate on the whole text do: each piece is scanned up
// to its last line feed, so that the units of a large file stay in the
// processor's cache between the decoder and the scan, and no buffer holds
// the whole text.
class PieceScanner {
 public:
  PieceScanner(const CheckRules& rules, Decoder& decoder, std::vector<LocatedFinding>& located)
      : rules_(rules), decoder_(decoder), located_(located) {}
  // False with the decoder's message on bad input.
  [[nodiscard]] bool Feed(std::string_view bytes, std::string& error);
  // The input's end.
  [[nodiscard]] bool Finish(std::string& error);

 private:
  void Scan(std::size_t end);

  const CheckRules& rules_;
  Decoder& decoder_;
  std::vector<LocatedFinding>& located_;
  std::u16string units_;      // decoded and not scanned yet, from a line's start
  std::size_t size_ = 0;      // of units_
  std::size_t searched_ = 0;  // units_[0..searched_) hold no line feed
  std::size_t lines_ = 0;     // before units_[0]
  std::vector<CheckFinding> findings_;
};

// "〜 U+301C WAVE DASH → ～ U+FF5E FULLWIDTH TILDE", the finding's message:
// both sides as glyph, code point and name (in Japanese "〜 U+301C 波ダッシュ
// → ～ U+FF5E 全角チルダ").
std::string Describe(const LocatedFinding& finding, std::uint32_t codePage, Language language = Language::English);

// What a rule finds, in a few words ("half-width katakana"); the name itself
// for a rule without a description.
std::string RuleDescription(std::string_view rule, Language language = Language::English);

// The rules of a place's other findings, each once and none the speaker's
// own, as the place's message names them.
std::vector<std::string> OtherRules(const FindingPlace& place, const std::vector<CheckFinding>& findings,
                                    const std::vector<std::string>& ruleNames);

// The message of the finding that speaks for a place: Describe(), then
// " [also: cp932, ansi]" for the other rules (`finding.also`).
std::string DescribePlace(const LocatedFinding& finding, std::uint32_t codePage,
                          Language language = Language::English);

// Writes one file's findings in a line-per-finding format: text and github
// a line per place, the speaker's, with the other rules in brackets; json
// an object per finding. `file` is written as given: text and github want
// it made safe for a terminal first. SARIF is one document for the whole
// run: see WriteSarif.
void WriteFindings(CheckFormat format, const std::string& file, const std::vector<LocatedFinding>& findings,
                   std::uint32_t codePage, std::ostream& out, Language language = Language::English);

// The SARIF 2.1.0 log of a run, given each file's findings.
struct FileReport {
  std::string file;
  std::vector<LocatedFinding> findings;
};
void WriteSarif(const std::vector<FileReport>& files, const std::vector<std::string>& ruleNames,
                std::uint32_t codePage, std::ostream& out, Language language = Language::English);

}  // namespace quornel::engine
