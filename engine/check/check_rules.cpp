#include "engine/check/check_rules.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/convert.h"

namespace quornel::engine {
namespace {

constexpr char32_t kCodePoints = 0x110000;
constexpr std::size_t kWords = kCodePoints / 64;

// JIS X 0213:2004 with JIS X 0201 (tables/jis/gen_jis_charset.py).
#include "tables/jis/jis_charset.inc"
constexpr std::pair<char32_t, char32_t> kJisRanges[] = {QUORNEL_JIS_CHARSET_RANGES};
constexpr std::pair<char32_t, char32_t> kJisPairs[] = {QUORNEL_JIS_CHARSET_PAIRS};

constexpr char16_t kHalfwidthVoiced = 0xFF9E;
constexpr char16_t kHalfwidthSemiVoiced = 0xFF9F;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendCodePoint(char32_t c, std::u16string& out) {
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// Every scalar value but U+0000 (which would end the text) and the line feed
// that separates them: the mapping filters and the code page trips go one
// code point at a time, and a line feed passes through both unchanged.
std::vector<char32_t> AllCodePoints() {
  std::vector<char32_t> points;
  points.reserve(kCodePoints);
  for (char32_t c = 1; c < kCodePoints; ++c) {
    if (c != u'\n' && !(c >= 0xD800 && c <= 0xDFFF)) points.push_back(c);
  }
  return points;
}

std::u16string Separated(const std::vector<char32_t>& points) {
  std::u16string text;
  text.reserve(points.size() * 3);
  for (char32_t c : points) {
    AppendCodePoint(c, text);
    text += u'\n';
  }
  return text;
}

// Walks `text` a line at a time: the piece before each line feed, in
// order, one per code point of the separated text. Exactly `count` pieces,
// each ended by a line feed, or false.
template <class Char>
class PieceWalk {
 public:
  explicit PieceWalk(std::basic_string_view<Char> text) : text_(text) {}
  bool Next(std::basic_string_view<Char>& piece) {
    const std::size_t at = text_.find(Char('\n'), start_);
    if (at == text_.npos) return false;
    piece = text_.substr(start_, at - start_);
    start_ = at + 1;
    return true;
  }
  bool AtEnd() const { return start_ == text_.size(); }

 private:
  std::basic_string_view<Char> text_;
  std::size_t start_ = 0;
};

// Whether `piece` is the code point `c` alone, in UTF-16.
bool IsItself(std::u16string_view piece, char32_t c) {
  if (c < 0x10000) return piece.size() == 1 && piece[0] == c;
  return piece.size() == 2 && piece[0] == 0xD800 + ((c - 0x10000) >> 10) && piece[1] == 0xDC00 + ((c - 0x10000) & 0x3FF);
}

// Whether `bytes` is `piece` once or more: the default character written for
// each unit of a character the code page lacks.
bool OnlyCopiesOf(std::string_view bytes, std::string_view piece) {
  if (piece.empty() || bytes.empty() || bytes.size() % piece.size() != 0) return false;
  for (std::size_t at = 0; at < bytes.size(); at += piece.size()) {
    if (bytes.substr(at, piece.size()) != piece) return false;
  }
  return true;
}

const icu::Normalizer2* Normalizer(bool composed) {
  UErrorCode status = U_ZERO_ERROR;
  return composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
}

std::u16string Nfkc(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  const icu::UnicodeString source(false, text.data(), static_cast<std::int32_t>(text.size()));
  icu::UnicodeString result;
  nfkc->normalize(source, result, status);
  if (U_FAILURE(status)) return std::u16string(text);
  return std::u16string(result.getBuffer(), static_cast<std::size_t>(result.length()));
}

}  // namespace

struct CheckRules::PointRule {
  std::size_t rule = 0;
  std::vector<std::uint64_t> flagged = std::vector<std::uint64_t>(kWords);
  // The proposal for each flagged code point; absent: nothing to propose.
  std::unordered_map<char32_t, std::u16string> proposals;
  // jis-charset: a mark after these bases is part of one JIS X 0213 character.
  std::unordered_set<std::uint64_t> pairs;
  // hankaku-kana: a following half-width (semi-)voiced mark joins the finding.
  bool joinsVoicedMark = false;

  bool Has(char32_t c) const { return (flagged[c >> 6] >> (c & 63)) & 1; }
  void Flag(char32_t c) { flagged[c >> 6] |= std::uint64_t{1} << (c & 63); }
  void Propose(char32_t c, std::u16string text) {
    Flag(c);
    proposals[c] = std::move(text);
  }
};

CheckRules::~CheckRules() = default;

std::vector<std::string> CheckRuleNames() {
  std::vector<std::string> names(kShortNames, kShortNames + 9);  // filter 9 asks the user
  names.insert(names.end(), {"ansi", "jis-charset", "hankaku-kana"});
  return names;
}

std::vector<std::string> DefaultCheckRules() { return {"cp932", "jisx0213-to-0208", "ansi"}; }

std::unique_ptr<CheckRules> CheckRules::Make(const std::vector<std::string>& names, PluginHost& plugin,
                                             std::uint32_t codePage, std::string& error) {
  std::unique_ptr<CheckRules> rules(new CheckRules());
  const std::vector<std::string> known = CheckRuleNames();
  std::vector<char32_t> points;  // made once, when a rule needs every code point
  std::u16string separated;
  const auto everyPoint = [&]() -> const std::u16string& {
    if (points.empty()) {
      points = AllCodePoints();
      separated = Separated(points);
    }
    return separated;
  };

  for (const std::string& name : names) {
    if (std::find(rules->names_.begin(), rules->names_.end(), name) != rules->names_.end()) continue;
    const auto found = std::find(known.begin(), known.end(), name);
    if (found == known.end()) {
      error = "unknown rule '" + name + "' (rules: ";
      for (std::size_t i = 0; i < known.size(); ++i) error += (i ? ", " : "") + known[i];
      error += ")";
      return nullptr;
    }
    const std::size_t index = rules->names_.size();
    rules->names_.push_back(name);
    const int filter = static_cast<int>(found - known.begin());
    if (name == "nfc" || name == "nfd") {
      (name == "nfc" ? rules->nfcRule_ : rules->nfdRule_) = index;
      continue;
    }
    PointRule rule;
    rule.rule = index;
    if (filter < 9) {
      // What the filter makes of each code point on its own; these filters
      // map one code point at a time, so that is what it does in any text.
      const std::u16string& text = everyPoint();
      const char16_t* result = plugin.Execute(filter, text.c_str());
      const std::u16string_view output = result != nullptr ? std::u16string_view(result) : std::u16string_view();
      PieceWalk<char16_t> walk(output);
      std::u16string_view piece;
      for (const char32_t c : points) {
        if (!walk.Next(piece)) break;
        if (!IsItself(piece, c)) rule.Propose(c, std::u16string(piece));
      }
      if (!walk.AtEnd()) {
        error = "the plug-in's filter " + name + " does not keep line feeds; it cannot be a check rule";
        return nullptr;
      }
    } else if (name == "ansi") {
      // A character the code page cannot show as itself: its trip there and
      // back changes it. The proposal is what came back, unless that was
      // only the code page's default character.
      std::string bytes;
      std::string question;
      std::u16string back;
      const std::u16string& text = everyPoint();
      if (!platform::AppendWideAsMultiByte(codePage, text, bytes) ||
          !platform::AppendWideAsMultiByte(codePage, u"?", question) ||
          !platform::AppendMultiByteAsWide(codePage, bytes, back)) {
        error = "code page " + std::to_string(codePage) + " cannot be used for the ansi rule";
        return nullptr;
      }
      PieceWalk<char> there(bytes);
      PieceWalk<char16_t> returned(back);
      std::string_view ansi;
      std::u16string_view piece;
      bool whole = true;
      for (const char32_t c : points) {
        if (!there.Next(ansi) || !returned.Next(piece)) {
          whole = false;
          break;
        }
        if (IsItself(piece, c)) continue;
        if (OnlyCopiesOf(ansi, question)) {
          rule.Flag(c);
        } else {
          rule.Propose(c, std::u16string(piece));
        }
      }
      if (!whole || !there.AtEnd() || !returned.AtEnd()) {
        error = "code page " + std::to_string(codePage) + " does not keep line feeds; the ansi rule needs it to";
        return nullptr;
      }
    } else if (name == "jis-charset") {
      for (char32_t c = 0; c < kCodePoints; ++c) rule.Flag(c);
      for (const auto& [first, last] : kJisRanges) {
        for (char32_t c = first; c <= last; ++c) rule.flagged[c >> 6] &= ~(std::uint64_t{1} << (c & 63));
      }
      for (char32_t c = 0xD800; c <= 0xDFFF; ++c) rule.flagged[c >> 6] &= ~(std::uint64_t{1} << (c & 63));
      for (const auto& [base, mark] : kJisPairs) rule.pairs.insert(std::uint64_t{base} << 32 | mark);
    } else {  // hankaku-kana
      rule.joinsVoicedMark = true;
      for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
        // The voiced marks alone become the spacing marks of the full-width
        // set, not the combining ones compatibility mapping gives.
        std::u16string full = c == kHalfwidthVoiced       ? u"\u309B"
                              : c == kHalfwidthSemiVoiced ? u"\u309C"
                                                          : Nfkc(std::u16string_view(&c, 1));
        rule.Propose(c, std::move(full));
      }
    }
    rules->pointRules_.push_back(std::move(rule));
  }

  rules->anyPoint_.assign(kWords, 0);
  for (const PointRule& rule : rules->pointRules_) {
    for (std::size_t w = 0; w < kWords; ++w) rules->anyPoint_[w] |= rule.flagged[w];
  }
  return rules;
}

namespace {

// The places where normalizing changes the text: from the first character
// the quick check does not pass, back to a boundary and on to the next, as
// one finding with the normalized form.
void ScanNormalization(std::u16string_view text, const icu::Normalizer2& form, std::size_t rule,
                       std::vector<CheckFinding>& out) {
  const icu::UnicodeString whole(false, text.data(), static_cast<std::int32_t>(text.size()));
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t from = 0;
  while (from < length) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString rest(false, text.data() + from, length - from);
    const std::int32_t yes = form.spanQuickCheckYes(rest, status);
    if (U_FAILURE(status) || yes >= length - from) return;
    std::int32_t begin = from + yes;
    while (begin > 0 && !form.hasBoundaryBefore(whole.char32At(begin))) begin = whole.moveIndex32(begin, -1);
    std::int32_t end = whole.moveIndex32(from + yes, 1);
    while (end < length && !form.hasBoundaryBefore(whole.char32At(end))) end = whole.moveIndex32(end, 1);
    icu::UnicodeString normalized;
    form.normalize(whole.tempSubStringBetween(begin, end), normalized, status);
    if (U_SUCCESS(status) && normalized != whole.tempSubStringBetween(begin, end)) {
      out.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(end), rule,
                     std::u16string(normalized.getBuffer(), static_cast<std::size_t>(normalized.length()))});
    }
    from = end;
  }
}

}  // namespace

void CheckRules::Scan(std::u16string_view text, std::vector<CheckFinding>& out) const {
  const std::size_t first = out.size();
  const std::size_t n = text.size();
  char32_t previous = 0;
  std::size_t joinedUntil = 0;  // a voiced mark joined to the kana before it is no finding of its own
  for (std::size_t i = 0; i < n;) {
    char32_t c = text[i];
    std::size_t next = i + 1;
    if (IsHigh(text[i]) && next < n && IsLow(text[next])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[next] - 0xDC00);
      ++next;
    }
    if ((anyPoint_[c >> 6] >> (c & 63)) & 1) {
      for (const PointRule& rule : pointRules_) {
        if (!rule.Has(c)) continue;
        if (!rule.pairs.empty() && rule.pairs.count(std::uint64_t{previous} << 32 | c) != 0) continue;
        if (rule.joinsVoicedMark && i < joinedUntil) continue;
        CheckFinding finding{i, next, rule.rule, std::nullopt};
        if (const auto p = rule.proposals.find(c); p != rule.proposals.end()) finding.replacement = p->second;
        if (rule.joinsVoicedMark && c != kHalfwidthVoiced && c != kHalfwidthSemiVoiced && next < n &&
            (text[next] == kHalfwidthVoiced || text[next] == kHalfwidthSemiVoiced)) {
          // ｶﾞ is one finding: ガ.
          const std::u16string joined = Nfkc(text.substr(i, 2));
          if (joined.size() == 1) {
            finding.end = joinedUntil = next + 1;
            finding.replacement = joined;
          }
        }
        out.push_back(std::move(finding));
      }
    }
    previous = c;
    i = next;
  }
  if (nfcRule_) ScanNormalization(text, *Normalizer(true), *nfcRule_, out);
  if (nfdRule_) ScanNormalization(text, *Normalizer(false), *nfdRule_, out);
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const CheckFinding& a, const CheckFinding& b) {
                     return a.begin != b.begin ? a.begin < b.begin : a.rule < b.rule;
                   });
}

}  // namespace quornel::engine
