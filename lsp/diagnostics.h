// A document's findings as the protocol's diagnostics: one per place (the
// findings of several rules on the same characters), spoken for by the
// rule with the most specific fix, the others named in the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/check/check_config.h"
#include "engine/check/check_rules.h"
#include "engine/text/messages.h"
#include "lsp/positions.h"
#include "lsp/text_document.h"

namespace quornel::lsp {

// What the last check of a document found.
struct CheckedText {
  std::shared_ptr<const engine::CheckRules> rules;
  std::vector<engine::CheckFinding> findings;
  std::vector<engine::FindingPlace> places;
};

CheckedText CheckText(std::shared_ptr<const engine::CheckRules> rules, std::u16string_view text);

// {"start": {...}, "end": {...}}
nlohmann::json RangeJson(Position start, Position end);

// The protocol's number for a severity (1 error ... 4 hint).
int SeverityNumber(engine::CheckSeverity severity);

// Writes diagnostics as JSON text. A document holds the same few
// characters many times over, so each message ("U+301C WAVE DASH → ...",
// two Unicode name look-ups and more) is made once and kept, escaped.
class DiagnosticWriter {
 public:
  // The language of the messages from now on (English until set).
  void SetLanguage(engine::Language language) {
    if (language != language_) messages_.clear();
    language_ = language;
  }
  [[nodiscard]] engine::Language MessageLanguage() const { return language_; }

  // Appends the diagnostic of one place; `finder` is over the checked text.
  void Append(std::string& out, std::u16string_view text, const CheckedText& checked,
              const engine::FindingPlace& place, PositionFinder& finder, engine::CheckSeverity severity,
              std::uint32_t codePage);

  // Appends every place's diagnostic, as a JSON array in text order.
  void AppendAll(std::string& out, const TextDocument& document, const CheckedText& checked,
                 PositionEncoding encoding, engine::CheckSeverity severity, std::uint32_t codePage);

 private:
  // "〜 U+301C WAVE DASH → ～ U+FF5E FULLWIDTH TILDE [also: ansi]" as a JSON
  // string.
  const std::string& MessageJson(std::u16string_view text, const CheckedText& checked,
                                 const engine::FindingPlace& place, std::uint32_t codePage);

  std::unordered_map<std::string, std::string> messages_;
  std::string key_;
  engine::Language language_ = engine::Language::English;
};

// A diagnostic at the document's start for what kept it from being checked
// (a configuration that does not parse, an unknown rule).
nlohmann::json ProblemDiagnostic(const std::string& message);

// Appends `text` as a JSON string.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace quornel::lsp
