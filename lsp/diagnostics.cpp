#include "lsp/diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/check/check_report.h"
#include "platform/unicode_text.h"

namespace quornel::lsp {
namespace {

using nlohmann::json;

// Messages kept at most; a document of more distinct findings than this
// starts the store over.
constexpr std::size_t kMaxMessages = 1 << 14;

std::u32string CodePoints(std::u16string_view text) {
  std::u32string out;
  platform::ForEachCodePoint(text, [&out](char32_t c, bool) { out += c; });
  return out;
}

json PositionJson(Position p) { return json{{"line", p.line}, {"character", p.character}}; }

void AppendNumber(std::string& out, std::size_t n) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, end);
}

void AppendPosition(std::string& out, Position p) {
  out += "{\"line\":";
  AppendNumber(out, p.line);
  out += ",\"character\":";
  AppendNumber(out, p.character);
  out += '}';
}

void AppendUnits(std::string& key, std::u16string_view units) {
  key.append(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
}

}  // namespace

CheckedText CheckText(std::shared_ptr<const engine::CheckRules> rules, std::u16string_view text) {
  CheckedText checked;
  checked.rules = std::move(rules);
  checked.rules->Scan(text, checked.findings);
  checked.places = engine::GroupByPlace(checked.findings, checked.rules->Names());
  return checked;
}

json RangeJson(Position start, Position end) {
  return json{{"start", PositionJson(start)}, {"end", PositionJson(end)}};
}

int SeverityNumber(engine::CheckSeverity severity) {
  switch (severity) {
    case engine::CheckSeverity::Error:
      return 1;
    case engine::CheckSeverity::Information:
      return 3;
    case engine::CheckSeverity::Hint:
      return 4;
    case engine::CheckSeverity::Warning:
      break;
  }
  return 2;
}

const std::string& DiagnosticWriter::MessageJson(std::u16string_view text, const CheckedText& checked,
                                                 const engine::FindingPlace& place, std::uint32_t codePage) {
  const engine::CheckFinding& speaker = checked.findings[place.speaker];
  const std::vector<std::string>& names = checked.rules->Names();
  const std::u16string_view found = text.substr(speaker.begin, speaker.end - speaker.begin);
  // What the message depends on: the code page, the rules, the characters
  // and the proposal.
  key_.assign(reinterpret_cast<const char*>(&codePage), sizeof codePage);
  key_ += names[speaker.rule];
  key_ += '\0';
  for (const std::size_t other : place.others) {
    key_ += names[checked.findings[other].rule];
    key_ += '\0';
  }
  key_ += '\0';
  AppendUnits(key_, found);
  if (speaker.replacement) {
    key_ += '\0';
    AppendUnits(key_, *speaker.replacement);
  }
  if (const auto known = messages_.find(key_); known != messages_.end()) return known->second;

  engine::LocatedFinding located;
  located.rule = names[speaker.rule];
  located.found = CodePoints(found);
  if (speaker.replacement) located.replacement = CodePoints(*speaker.replacement);
  located.also = engine::OtherRules(place, checked.findings, names);
  const std::string message = engine::DescribePlace(located, codePage, language_);
  std::string escaped;
  AppendJsonString(escaped, message);
  if (messages_.size() >= kMaxMessages) messages_.clear();
  return messages_.emplace(key_, std::move(escaped)).first->second;
}

void DiagnosticWriter::Append(std::string& out, std::u16string_view text, const CheckedText& checked,
                              const engine::FindingPlace& place, PositionFinder& finder,
                              engine::CheckSeverity severity, std::uint32_t codePage) {
  // The members in the order nlohmann writes them (by name), so the
  // diagnostics a code action names read the same as those published.
  out += "{\"code\":";
  AppendJsonString(out, checked.rules->Names()[checked.findings[place.speaker].rule]);
  out += ",\"message\":";
  out += MessageJson(text, checked, place, codePage);
  out += ",\"range\":{\"end\":";
  const Position start = finder.At(place.begin);
  const Position end = finder.At(place.end);
  AppendPosition(out, end);
  out += ",\"start\":";
  AppendPosition(out, start);
  out += "},\"severity\":";
  AppendNumber(out, static_cast<std::size_t>(SeverityNumber(severity)));
  out += ",\"source\":\"quornel\"}";
}

void DiagnosticWriter::AppendAll(std::string& out, const TextDocument& document, const CheckedText& checked,
                                 PositionEncoding encoding, engine::CheckSeverity severity, std::uint32_t codePage) {
  PositionFinder finder(document.Text(), document.Lines(), encoding);
  // About what a diagnostic of a one-character finding takes, so the text
  // grows once rather than doubling its way up.
  out.reserve(out.size() + checked.places.size() * 180 + 2);
  out += '[';
  for (std::size_t i = 0; i < checked.places.size(); ++i) {
    if (i != 0) out += ',';
    Append(out, document.Text(), checked, checked.places[i], finder, severity, codePage);
  }
  out += ']';
}

json ProblemDiagnostic(const std::string& message) {
  return json{{"range", RangeJson({0, 0}, {0, 0})},
              {"severity", SeverityNumber(engine::CheckSeverity::Error)},
              {"source", "quornel"},
              {"code", "configuration"},
              {"message", message}};
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // the start of the characters that need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

}  // namespace quornel::lsp
