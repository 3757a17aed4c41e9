#include "engine/check/check_report.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/codec/codec_messages.h"
#include "engine/text/character_labels.h"
#include "platform/unicode_properties.h"
#include "platform/unicode_text.h"

namespace quornel::engine {
namespace {

std::u32string CodePointsOf(std::u16string_view text) {
  std::u32string out;
  platform::ForEachCodePoint(text, [&out](char32_t c, bool) { out += c; });
  return out;
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) platform::AppendUtf8(out, c);
  return out;
}

using detail::Hex;  // "U+301C"

std::string Names(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) out += (out.empty() ? "" : " + ") + platform::CharacterName(c);
  return out;
}

nlohmann::ordered_json HexList(std::u32string_view text) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const char32_t c : text) list.push_back(Hex(c));
  return list;
}

// File names need not be UTF-8; JSON strings must be, so bytes that are not
// are written as U+FFFD there.
std::string JsonLine(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// GitHub's workflow commands: the message escapes %, CR and LF; a property
// value escapes those and also the separators : and ,.
std::string GithubEscape(std::string_view text, bool property) {
  std::string out;
  for (const char c : text) {
    if (c == '%') out += "%25";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else if (property && c == ':') out += "%3A";
    else if (property && c == ',') out += "%2C";
    else out += c;
  }
  return out;
}

// A path as a relative URI reference: every byte but the unreserved ones
// and the slash percent-encoded (spaces, Japanese names).
std::string UriPath(std::string_view path) {
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out += ch;
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

const std::map<std::string_view, const char*>& RuleDescriptions() {
  static const std::map<std::string_view, const char*> descriptions = {
      {"cp932", N_("characters filter 0 maps to their CP932 look-alikes")},
      {"cp932-reverse", N_("characters filter 1 maps back from CP932 look-alikes")},
      {"jisx0208", N_("characters filter 2 maps to the JIS X 0208 look-alikes")},
      {"jisx0208-reverse", N_("characters filter 3 maps back from JIS X 0208 look-alikes")},
      {"jisx0213-to-0208", N_("JIS X 0213 characters filter 4 maps to their JIS X 0208 forms")},
      {"jisx0208-to-0213", N_("JIS X 0208 characters filter 5 maps to their JIS X 0213 forms")},
      {"nfc", N_("text that is not in Normalization Form C")},
      {"nfd", N_("text that is not in Normalization Form D")},
      {"sjis-auto", N_("characters filter 8 replaces with an ANSI code page look-alike")},
      {"shift_jis", N_("characters the code page cannot carry as themselves, with the look-alike to write")},
      {"ansi", N_("characters the ANSI code page cannot show as themselves")},
      {"jis-charset", N_("characters outside JIS X 0213:2004 and JIS X 0201")},
      {"hankaku-kana", N_("half-width katakana")},
      {"spacing-marks", N_("spacing sound marks typed after a kana that has the voiced or semi-voiced form")},
      {"mojibake", N_("text that was read in the wrong encoding (mojibake), with its repair")},
  };
  return descriptions;
}


}  // namespace

std::optional<CheckFormat> ParseCheckFormat(std::string_view name) {
  if (name == "text") return CheckFormat::Text;
  if (name == "json") return CheckFormat::Json;
  if (name == "github") return CheckFormat::Github;
  if (name == "sarif") return CheckFormat::Sarif;
  return std::nullopt;
}

std::vector<LocatedFinding> Locate(std::u16string_view text, const std::vector<CheckFinding>& findings,
                                   const std::vector<std::string>& ruleNames) {
  std::vector<LocatedFinding> located;
  located.reserve(findings.size());
  // One walk: the line and the column of the walk's position, carried from
  // one finding to the next (they come in text order).
  std::size_t at = 0, line = 1, column = 1;
  const auto advance = [&](std::size_t to) {
#if defined(__SSE2__)
    // Eight units at a time once a unit stands before them: the line feeds
    // counted, the column taken from after the last of them, a low surrogate
    // after a high one no column of its own.
    const char16_t* p = text.data();
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    const __m128i tagMask = _mm_set1_epi16(static_cast<short>(0xFC00));
    const __m128i lowTag = _mm_set1_epi16(static_cast<short>(0xDC00));
    const __m128i highTag = _mm_set1_epi16(static_cast<short>(0xD800));
    // A bit per unit (the compare results packed to bytes); counted in the
    // register, as the portable build has no population count instruction.
    const auto count = [](unsigned bits) {
      bits = bits - ((bits >> 1) & 0x55u);
      bits = (bits & 0x33u) + ((bits >> 2) & 0x33u);
      return static_cast<std::size_t>((bits + (bits >> 4)) & 0x0Fu);
    };
    const auto mask = [](__m128i lanes) {
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128())));
    };
    while (at >= 1 && at + 8 <= to) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - 1));
      const unsigned lines = mask(_mm_cmpeq_epi16(units, lineFeed));
      const unsigned trails = mask(_mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(units, tagMask), lowTag),
                                                 _mm_cmpeq_epi16(_mm_and_si128(before, tagMask), highTag)));
      if (lines == 0) {
        column += 8 - count(trails);
      } else {
        line += count(lines);
        const int last = 31 - std::countl_zero(lines);  // the last line feed's unit
        column = 1 + static_cast<std::size_t>(7 - last) - count(trails >> (last + 1));
      }
      at += 8;
    }
#endif
    for (; at < to; ++at) {
      const char16_t u = text[at];
      if (u == u'\n') {
        ++line;
        column = 1;
      } else if (!(u >= 0xDC00 && u <= 0xDFFF && at > 0 && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF)) {
        ++column;
      }
    }
  };
  for (const CheckFinding& f : findings) {
    advance(f.begin);
    LocatedFinding out;
    out.line = line;
    out.column = column;
    out.rule = ruleNames[f.rule];
    out.found = CodePointsOf(text.substr(f.begin, f.end - f.begin));
    out.endColumn = column + out.found.size();
    if (f.replacement) out.replacement = CodePointsOf(*f.replacement);
    located.push_back(std::move(out));
  }
  for (const FindingPlace& place : GroupByPlace(findings, ruleNames)) {
    for (const std::size_t other : place.others) located[other].speaks = false;
    located[place.speaker].also = OtherRules(place, findings, ruleNames);
  }
  return located;
}

void PieceScanner::Scan(std::size_t end) {
  const std::u16string_view piece(units_.data(), end);
  findings_.clear();
  rules_.Scan(piece, findings_);
  for (LocatedFinding& finding : Locate(piece, findings_, rules_.Names())) {
    finding.line += lines_;
    located_.push_back(std::move(finding));
  }
  lines_ += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), u'\n'));
}

bool PieceScanner::Feed(std::string_view bytes, std::string& error) {
  if (!decoder_.FeedInto(bytes, units_, size_, error)) return false;
  std::size_t end = size_;
  while (end > searched_ && units_[end - 1] != u'\n') --end;
  if (end == searched_) {
    searched_ = size_;  // one line so far: it reads on
    return true;
  }
  Scan(end);
  std::copy(units_.begin() + static_cast<std::ptrdiff_t>(end), units_.begin() + static_cast<std::ptrdiff_t>(size_),
            units_.begin());
  size_ -= end;
  searched_ = size_;  // the rest came after the last line feed
  return true;
}

bool PieceScanner::Finish(std::string& error) {
  if (!decoder_.FinishInto(units_, size_, error)) return false;
  Scan(size_);
  size_ = searched_ = 0;
  return true;
}

std::vector<std::string> OtherRules(const FindingPlace& place, const std::vector<CheckFinding>& findings,
                                    const std::vector<std::string>& ruleNames) {
  std::vector<std::string> rules;
  const std::string& own = ruleNames[findings[place.speaker].rule];
  for (const std::size_t other : place.others) {
    const std::string& rule = ruleNames[findings[other].rule];
    if (rule != own && std::find(rules.begin(), rules.end(), rule) == rules.end()) rules.push_back(rule);
  }
  return rules;
}

std::string RuleDescription(std::string_view rule, Language language) {
  const auto found = RuleDescriptions().find(rule);
  return found == RuleDescriptions().end() ? std::string(rule) : std::string(Translate(found->second, language));
}

std::string Describe(const LocatedFinding& f, std::uint32_t codePage, Language language) {
  std::string message = CharactersLabel(f.found, language);
  if (f.replacement) return message + " \u2192 " + CharactersLabel(*f.replacement, language);
  if (f.rule == "jis-charset") return message + std::string(Translate(N_(" (not in JIS X 0213:2004)"), language));
  if (f.rule == "ansi" || f.rule == "shift_jis") {
    return message + Fill(Translate(N_(" (code page {0} has no look-alike)"), language), {std::to_string(codePage)});
  }
  return message;
}

std::string DescribePlace(const LocatedFinding& f, std::uint32_t codePage, Language language) {
  std::string message = Describe(f, codePage, language);
  if (f.also.empty()) return message;
  std::string rules;
  for (std::size_t i = 0; i < f.also.size(); ++i) rules += (i ? ", " : "") + f.also[i];
  return message + Fill(Translate(N_(" [also: {0}]"), language), {rules});
}

nlohmann::ordered_json FindingJson(const std::string& file, const LocatedFinding& f, std::uint32_t codePage,
                                   Language language) {
  nlohmann::ordered_json object = {{"file", file},
                           {"line", f.line},
                           {"column", f.column},
                           {"end_column", f.endColumn},
                           {"rule", f.rule},
                           {"code_points", HexList(f.found)},
                           {"text", Utf8(f.found)},
                           {"name", Names(f.found)},
                           {"replacement", nullptr}};
  if (f.replacement) {
    object["replacement"] = Utf8(*f.replacement);
    object["replacement_code_points"] = HexList(*f.replacement);
  }
  object["message"] = Describe(f, codePage, language);
  return object;
}

void WriteFindings(CheckFormat format, const std::string& file, const std::vector<LocatedFinding>& findings,
                   std::uint32_t codePage, std::ostream& out, Language language) {
  std::string text;
  for (const LocatedFinding& f : findings) {
    if (!f.speaks && format != CheckFormat::Json) continue;
    switch (format) {
      case CheckFormat::Text:
        text += file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.rule + ": " +
                DescribePlace(f, codePage, language) + "\n";
        break;
      case CheckFormat::Json:
        text += JsonLine(FindingJson(file, f, codePage, language)) + "\n";
        break;
      case CheckFormat::Github:
        text += "::warning file=" + GithubEscape(file, true) + ",line=" + std::to_string(f.line) +
                ",col=" + std::to_string(f.column) + ",endColumn=" + std::to_string(f.endColumn) +
                ",title=" + GithubEscape("quornel " + f.rule, true) + "::" +
                GithubEscape(DescribePlace(f, codePage, language), false) + "\n";
        break;
      case CheckFormat::Sarif:
        break;
    }
  }
  out << text;
}

void WriteSarif(const std::vector<FileReport>& files, const std::vector<std::string>& ruleNames,
                std::uint32_t codePage, std::ostream& out, Language language) {
  nlohmann::ordered_json rules = nlohmann::ordered_json::array();
  for (const std::string& name : ruleNames) {
    rules.push_back({{"id", name}, {"shortDescription", {{"text", RuleDescription(name, language)}}}});
  }
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const FileReport& file : files) {
    for (const LocatedFinding& f : file.findings) {
      const auto index = std::find(ruleNames.begin(), ruleNames.end(), f.rule) - ruleNames.begin();
      const nlohmann::ordered_json location = {{"uri", UriPath(file.file)}};
      const nlohmann::ordered_json region = {{"startLine", f.line}, {"startColumn", f.column}, {"endColumn", f.endColumn}};
      nlohmann::ordered_json result = {
          {"ruleId", f.rule},
          {"ruleIndex", index},
          {"level", "warning"},
          {"message", {{"text", Describe(f, codePage, language)}}},
          {"locations", {{{"physicalLocation", {{"artifactLocation", location}, {"region", region}}}}}}};
      if (f.replacement) {
        // The proposal as a fix a viewer can apply: the region's characters
        // replaced by the proposal's.
        result["fixes"] = {
            {{"description",
              {{"text", Fill(Translate(N_("write {0}"), language), {CharactersLabel(*f.replacement, language)})}}},
             {"artifactChanges",
              {{{"artifactLocation", location},
                {"replacements", {{{"deletedRegion", region}, {"insertedContent", {{"text", Utf8(*f.replacement)}}}}}}}}}}};
      }
      results.push_back(std::move(result));
    }
  }
  const nlohmann::ordered_json log = {
      {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
      {"version", "2.1.0"},
      {"runs",
       {{{"tool", {{"driver", {{"name", "quornel"}, {"version", QUORNEL_VERSION}, {"rules", rules}}}}},
         // Columns count characters, as the text output does.
         {"columnKind", "unicodeCodePoints"},
         {"results", results}}}}};
  out << JsonLine(log) << "\n";
}

}  // namespace quornel::engine
