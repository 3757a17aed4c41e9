#include "engine/check/check_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/check/code_point_probes.h"
#include "engine/filters/lookalikes.h"
#include "engine/repair/mojibake_repair.h"
#include "platform/unicode_properties.h"
#include "platform/unicode_text.h"

namespace quornel::engine {
namespace {

constexpr std::size_t kWords = kCodePointCount / 64;

// JIS X 0213:2004 with JIS X 0201 (tables/jis/gen_jis_charset.py).
#include "tables/jis/jis_charset.inc"
constexpr std::pair<char32_t, char32_t> kJisRanges[] = {QUORNEL_JIS_CHARSET_RANGES};
constexpr std::pair<char32_t, char32_t> kJisPairs[] = {QUORNEL_JIS_CHARSET_PAIRS};

constexpr char16_t kHalfwidthVoiced = 0xFF9E;
constexpr char16_t kHalfwidthSemiVoiced = 0xFF9F;
constexpr char32_t kSpacingVoiced = 0x309B;
constexpr char32_t kSpacingSemiVoiced = 0x309C;

// The filter a rule is named after (0-8), or -1.
int FindShortName(std::string_view name) {
  for (int i = 0; i < 9; ++i) {
    if (name == kShortNames[i]) return i;
  }
  return -1;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::u16string Nfkc(std::u16string_view text) {
  std::u16string result;
  if (!platform::Normalize(platform::NormalForm::kKC, text, result)) return std::u16string(text);
  return result;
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
  void FlagRange(char32_t first, char32_t last) {
    for (char32_t c = first; c <= last;) {
      if ((c & 63) == 0 && last - c >= 63) {
        flagged[c >> 6] = ~std::uint64_t{0};
        c += 64;
      } else {
        Flag(c++);
      }
    }
  }
  void Propose(char32_t c, std::u16string text) {
    Flag(c);
    proposals[c] = std::move(text);
  }
};

CheckRules::~CheckRules() = default;

std::vector<std::string> CheckRuleNames() {
  std::vector<std::string> names{"shift_jis"};
  names.insert(names.end(), kShortNames, kShortNames + 9);  // filter 9 asks the user
  names.insert(names.end(), {"ansi", "jis-charset", "hankaku-kana", "spacing-marks", "mojibake"});
  return names;
}

std::vector<std::string> DefaultCheckRules() { return {"shift_jis", "mojibake"}; }

namespace {

// What `filter` makes of each code point of `asked` on its own: `each(c,
// result)` for every point. These filters map one code point at a time, so
// that is what they do in any text.
template <class Each>
bool EachFiltered(PluginHost& plugin, int filter, const AskedCodePoints& asked, std::string& error, Each each) {
  if (asked.points.empty()) return true;
  const char16_t* result = plugin.Execute(filter, asked.separated.c_str());
  const std::u16string_view output = result != nullptr ? std::u16string_view(result) : std::u16string_view();
  PieceWalk<char16_t> walk(output);
  std::u16string_view piece;
  for (const char32_t c : asked.points) {
    if (!walk.Next(piece)) break;
    each(c, piece);
  }
  if (!walk.AtEnd()) {
    error = std::string("the plug-in's filter ") + kShortNames[filter] +
            " does not keep line feeds; it cannot be a check rule";
    return false;
  }
  return true;
}

// The askable code points that `filter` may change and `keep` lets through,
// from the plug-in's change set; nullopt when the plug-in has none to give,
// and then the filter must be asked about every code point.
template <class Keep>
std::optional<AskedCodePoints> AskedOfFilter(const PluginHost& plugin, int filter, Keep keep) {
  const std::optional<std::vector<CodePointRange>> set = plugin.ChangeSet(filter);
  if (!set) return std::nullopt;
  AskedCodePoints asked;
  for (const CodePointRange& range : *set) {
    for (char32_t c = range.first; c <= range.last; ++c) {
      if (Askable(c) && keep(c)) asked.Add(c);
    }
  }
  return asked;
}

}  // namespace

std::unique_ptr<CheckRules> CheckRules::Make(const std::vector<std::string>& names, PluginHost& plugin,
                                             std::uint32_t codePage, std::string& error, Probe probe) {
  std::unique_ptr<CheckRules> rules(new CheckRules());
  const std::vector<std::string> known = CheckRuleNames();
  const bool shortcuts = probe == Probe::kShortcuts;
  std::optional<AskedCodePoints> every;  // made once, when a rule needs every code point
  const auto everyPoint = [&]() -> const AskedCodePoints& {
    if (!every) every = EveryAskableCodePoint();
    return *every;
  };
  // What a filter may change, where the plug-in says and shortcuts are
  // taken, else every code point.
  const auto filterPoints = [&](int filter, std::optional<AskedCodePoints>& changed,
                                auto keep) -> const AskedCodePoints& {
    if (shortcuts) changed = AskedOfFilter(plugin, filter, keep);
    return changed ? *changed : everyPoint();
  };
  // Each code point's trip through the code page and back, the fast way
  // where the code page is a byte table and shortcuts are taken.
  const auto eachTrip = [&](const std::string& rule, const std::function<void(const CodePageTrip&)>& each) {
    std::optional<TripResult> result;
    if (shortcuts) result = EachChangedByByteTable(codePage, each);
    if (!result) result = EachChangedByCodePage(codePage, everyPoint(), each);
    if (*result == TripResult::kRefused) {
      error = "code page " + std::to_string(codePage) + " cannot be used for the " + rule + " rule";
    } else if (*result == TripResult::kLineFeedsLost) {
      error = "code page " + std::to_string(codePage) + " does not keep line feeds; the " + rule + " rule needs it to";
    }
    return *result == TripResult::kDone;
  };

  for (const std::string& name : names) {
    if (std::find(rules->names_.begin(), rules->names_.end(), name) != rules->names_.end()) continue;
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      error = "unknown rule '" + name + "' (rules: ";
      for (std::size_t i = 0; i < known.size(); ++i) error += (i ? ", " : "") + known[i];
      error += ")";
      return nullptr;
    }
    const std::size_t index = rules->names_.size();
    rules->names_.push_back(name);
    const int filter = FindShortName(name);
    if (name == "nfc" || name == "nfd") {
      (name == "nfc" ? rules->nfcRule_ : rules->nfdRule_) = index;
      continue;
    }
    if (name == "spacing-marks") {
      rules->spacingMarksRule_ = index;
      continue;
    }
    if (name == "mojibake") {
      rules->mojibakeRule_ = index;
      continue;
    }
    PointRule rule;
    rule.rule = index;
    if (filter >= 0) {
      std::optional<AskedCodePoints> changed;
      const AskedCodePoints& asked = filterPoints(filter, changed, [](char32_t) { return true; });
      const bool kept = EachFiltered(plugin, filter, asked, error, [&](char32_t c, std::u16string_view piece) {
        if (!IsItself(piece, c)) rule.Propose(c, std::u16string(piece));
      });
      if (!kept) return nullptr;
    } else if (name == "ansi") {
      // A character the code page cannot show as itself: its trip there and
      // back changes it. The proposal is what came back, unless that was
      // only the code page's default character.
      const bool kept = eachTrip(name, [&rule](const CodePageTrip& trip) {
        if (trip.defaultOnly) {
          rule.FlagRange(trip.first, trip.last);
        } else {
          for (char32_t c = trip.first; c <= trip.last; ++c) rule.Propose(c, std::u16string(trip.back));
        }
      });
      if (!kept) return nullptr;
    } else if (name == "shift_jis") {
      // The characters the code page cannot carry as themselves, as for
      // ansi, each with what the look-alike encoder writes for it: the first
      // of the look-alike filters' results that the code page carries whole,
      // else the code page's best fit, else nothing.
      std::unordered_map<char32_t, std::u16string> bestFit;
      const bool kept = eachTrip(name, [&](const CodePageTrip& trip) {
        rule.FlagRange(trip.first, trip.last);
        if (trip.defaultOnly) return;
        for (char32_t c = trip.first; c <= trip.last; ++c) bestFit.emplace(c, trip.back);
      });
      if (!kept) return nullptr;
      const auto carried = [&rule](std::u16string_view text) {
        bool all = !text.empty();
        platform::ForEachCodePoint(text, [&](char32_t c, bool) { all = all && !rule.Has(c) && c != 0; });
        return all;
      };
      for (const int lookalike : Lookalikes::kTowardCp932) {
        // Only a character the code page lacks and the filter changes can
        // take the filter's result.
        std::optional<AskedCodePoints> changed;
        const AskedCodePoints& asked =
            filterPoints(lookalike, changed, [&rule](char32_t c) { return rule.Has(c); });
        const bool ok = EachFiltered(plugin, lookalike, asked, error, [&](char32_t c, std::u16string_view piece) {
          if (rule.Has(c) && !rule.proposals.count(c) && !IsItself(piece, c) && carried(piece)) {
            rule.proposals.emplace(c, piece);
          }
        });
        if (!ok) return nullptr;
      }
      for (auto& [c, back] : bestFit) rule.proposals.try_emplace(c, std::move(back));
    } else if (name == "jis-charset") {
      for (char32_t c = 0; c < kCodePointCount; ++c) rule.Flag(c);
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
  if (rules->mojibakeRule_) {
    // The scan stops at what a wrong reading makes too, and notes it.
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      if (repair::IsTrigger(c)) rules->anyPoint_[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
  }
  return rules;
}

namespace {

// The places where normalizing changes the text: from the first character
// the quick check does not pass, back to a boundary and on to the next, as
// one finding with the normalized form.
// The code point that the unit at `i` belongs to (either half of a pair
// gives the pair's).
char32_t CodePointAt(std::u16string_view text, std::size_t i) {
  const char16_t u = text[i];
  if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
    return 0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  if (IsLow(u) && i > 0 && IsHigh(text[i - 1])) {
    return 0x10000 + ((char32_t{text[i - 1]} - 0xD800) << 10) + (u - 0xDC00);
  }
  return u;
}

std::size_t NextCodePoint(std::u16string_view text, std::size_t i) {
  if (i >= text.size()) return text.size();
  return (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) ? i + 2 : i + 1;
}

std::size_t PreviousCodePoint(std::u16string_view text, std::size_t i) {
  if (i == 0) return 0;
  return (IsLow(text[i - 1]) && i >= 2 && IsHigh(text[i - 2])) ? i - 2 : i - 1;
}

void ScanNormalization(std::u16string_view text, platform::NormalForm form, std::size_t rule,
                       std::vector<CheckFinding>& out) {
  const std::size_t length = text.size();
  std::size_t from = 0;
  while (from < length) {
    const std::size_t yes = platform::SpanQuickCheckYes(form, text.substr(from));
    if (yes >= length - from) return;
    std::size_t begin = from + yes;
    while (begin > 0 && !platform::HasBoundaryBefore(form, CodePointAt(text, begin))) {
      begin = PreviousCodePoint(text, begin);
    }
    std::size_t end = NextCodePoint(text, from + yes);
    while (end < length && !platform::HasBoundaryBefore(form, CodePointAt(text, end))) {
      end = NextCodePoint(text, end);
    }
    const std::u16string_view stretch = text.substr(begin, end - begin);
    std::u16string normalized;
    if (platform::Normalize(form, stretch, normalized) && normalized != stretch) {
      out.push_back({begin, end, rule, std::move(normalized)});
    }
    from = end;
  }
}

}  // namespace

void CheckRules::Scan(std::u16string_view text, std::vector<CheckFinding>& out) const {
  const std::size_t first = out.size();
  const std::size_t n = text.size();
  char32_t previous = 0;
  std::size_t previousAt = 0;
  std::size_t joinedUntil = 0;  // a voiced mark joined to the kana before it is no finding of its own
  // Where no point rule flags an ASCII character (none of the usual ones
  // does), a run of ASCII, most of a Japanese manual page, is passed over
  // eight units at a time.
  const bool asciiQuiet = anyPoint_[0] == 0 && anyPoint_[1] == 0;
  // The places of what a wrong reading makes, and of ISO-2022-JP's escape
  // into JIS X 0208 without its ESC ("$B", "$@"), for the mojibake rule.
  std::vector<std::size_t> triggers;
  const bool watch = mojibakeRule_.has_value();
  const char16_t watched = watch ? u'$' : 0xFFFF;  // no ASCII unit when not watching
  const auto escape = [&](std::size_t at) {
    if (text[at] == watched && at + 1 < n && (text[at + 1] == u'B' || text[at + 1] == u'@')) {
      triggers.push_back(at);
    }
  };
  for (std::size_t i = 0; i < n;) {
    char32_t c = text[i];
    if (c < 0x80 && asciiQuiet) {
      if (c == watched) escape(i);
      std::size_t j = i + 1;
#if defined(__SSE2__)
      const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
      const __m128i dollar = _mm_set1_epi16(static_cast<short>(watched));
      while (j + 8 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + j));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) != 0xFFFF) break;
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(units, dollar)) != 0) break;
        j += 8;
      }
#endif
      for (; j < n && text[j] < 0x80; ++j) {
        if (text[j] == watched) escape(j);
      }
      previous = text[j - 1];
      previousAt = j - 1;
      i = j;
      continue;
    }
    std::size_t next = i + 1;
    if (IsHigh(text[i]) && next < n && IsLow(text[next])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[next] - 0xDC00);
      ++next;
    }
    if (c == watched) escape(i);
    if ((anyPoint_[c >> 6] >> (c & 63)) & 1) {
      if (watch && repair::IsTrigger(c)) triggers.push_back(i);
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
    if (spacingMarksRule_ && (c == kSpacingVoiced || c == kSpacingSemiVoiced) && i > 0) {
      // カ゛ typed for ガ: the kana and the spacing mark as the composed kana,
      // where there is one (NFC keeps a spacing mark as it is).
      const std::optional<char32_t> composed =
          platform::ComposePair(previous, c == kSpacingVoiced ? 0x3099 : 0x309A);
      if (composed) {
        std::u16string proposal;
        platform::AppendUtf16(proposal, *composed);
        out.push_back({previousAt, next, *spacingMarksRule_, std::move(proposal)});
      }
    }
    previous = c;
    previousAt = i;
    i = next;
  }
  if (nfcRule_) ScanNormalization(text, platform::NormalForm::kC, *nfcRule_, out);
  if (nfdRule_) ScanNormalization(text, platform::NormalForm::kD, *nfdRule_, out);
  if (mojibakeRule_ && !triggers.empty()) {
    // Each garbled stretch, with what it read as before the wrong reading.
    for (repair::Change& change : repair::RepairTriggered(text, triggers).changes) {
      out.push_back({change.start, change.end, *mojibakeRule_, std::move(change.after)});
    }
  }
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const CheckFinding& a, const CheckFinding& b) {
                     return a.begin != b.begin ? a.begin < b.begin : a.rule < b.rule;
                   });
}

}  // namespace quornel::engine

namespace quornel::engine {

int FixRank(std::string_view rule) {
  // From the repair of text read in the wrong encoding (whatever else is
  // found inside such a stretch is a symptom of it), the rule that writes
  // the one look-alike the filters would choose,
  // through the filters' own mappings, the marks and widths, normalization,
  // to the code page's best fit and the bare charset test.
  static constexpr std::string_view kOrder[] = {
      "mojibake", "shift_jis", "jisx0213-to-0208", "jisx0208", "cp932", "jisx0208-reverse", "cp932-reverse",
      "jisx0208-to-0213", "spacing-marks", "hankaku-kana", "nfc", "nfd", "sjis-auto", "ansi", "jis-charset"};
  for (std::size_t i = 0; i < std::size(kOrder); ++i) {
    if (kOrder[i] == rule) return static_cast<int>(i);
  }
  return static_cast<int>(std::size(kOrder));
}

std::vector<FindingPlace> GroupByPlace(const std::vector<CheckFinding>& findings,
                                       const std::vector<std::string>& ruleNames) {
  constexpr int kNoProposal = 1000;
  const auto rank = [&](const CheckFinding& f) {
    return FixRank(ruleNames[f.rule]) + (f.replacement ? 0 : kNoProposal);
  };
  std::vector<FindingPlace> places;
  for (std::size_t i = 0; i < findings.size();) {
    // A place runs on while the next finding starts before the place ends.
    std::size_t end = findings[i].end;
    std::size_t last = i + 1;
    while (last < findings.size() && findings[last].begin < end) end = std::max(end, findings[last++].end);
    FindingPlace place;
    place.speaker = i;
    place.begin = findings[i].begin;  // findings come in order of their start
    place.end = end;
    for (std::size_t j = i + 1; j < last; ++j) {
      if (rank(findings[j]) < rank(findings[place.speaker])) place.speaker = j;
    }
    for (std::size_t j = i; j < last; ++j) {
      if (j != place.speaker) place.others.push_back(j);
    }
    std::stable_sort(place.others.begin(), place.others.end(),
                     [&](std::size_t a, std::size_t b) { return findings[a].rule < findings[b].rule; });
    places.push_back(std::move(place));
    i = last;
  }
  return places;
}

}  // namespace quornel::engine
