// The engine for JavaScript: plain C functions that quornel.mjs calls. Text
// crosses as UTF-16 (JavaScript's own units, lone surrogates included),
// bytes as bytes, both in buffers the caller allocates in the module's
// memory; results stay in this file's buffers until the next call, where
// quornel.mjs reads them (qn_text, qn_bytes, qn_json). A failure returns
// -1 with its kind, message and place in qn_error_*.
//
// Everything runs on the one thread a page or node gives the module: the
// plug-in is linked in and driven through the host protocol, as the
// command line drives the loaded one.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/check/check_report.h"
#include "engine/check/check_rules.h"
#include "engine/codec/encoding_names.h"
#include "engine/codec/text_convert.h"
#include "engine/codec/utf16_units.h"
#include "engine/filters/filter_text.h"
#include "engine/filters/linked_plugin.h"
#include "engine/filters/lookalikes.h"
#include "engine/filters/plugin_host.h"
#include "engine/guess/encoding_guess.h"
#include "engine/repair/mojibake_repair.h"
#include "engine/repair/name_reading.h"
#include "engine/repair/zip_names.h"
#include "engine/text/character_labels.h"
#include "engine/text/columns.h"
#include "engine/text/messages.h"
#include "platform/unicode_properties.h"
#include "platform/unicode_text.h"
#include "plugin/ansi_round_trip.h"
#include "plugin/replacement_table.h"

namespace {

namespace en = quornel::engine;
namespace pf = quornel::platform;
namespace pl = quornel::plugin;
using Json = nlohmann::ordered_json;

// What a failed call leaves for quornel.mjs to throw.
enum ErrorKind : int {
  kNone = 0,
  kRange = 1,   // an unknown name or value: RangeError
  kType = 2,    // text the encoding cannot take: TypeError
  kEngine = 3,  // the plug-in failed: Error
  kArchive = 4,  // an archive that cannot be read or rewritten: Error
};

struct Engine {
  en::PluginHost plugin;
  std::unique_ptr<en::Lookalikes> lookalikes;
  std::unique_ptr<en::TextFilter> filter;
  std::map<std::pair<std::vector<std::string>, std::uint32_t>, std::unique_ptr<en::CheckRules>> rules;
};

Engine* engine = nullptr;

// The results of the last call.
std::u16string text;
std::string bytes;
std::string json;
int errorKind = kNone;
std::string errorMessage;
std::size_t errorStart = 0;
std::size_t errorEnd = 0;

int Fail(ErrorKind kind, std::string message, std::size_t start = 0, std::size_t end = 0) {
  errorKind = kind;
  errorMessage = std::move(message);
  errorStart = start;
  errorEnd = end;
  return -1;
}

// Code points as UTF-8 for JSON; an unpaired surrogate becomes U+FFFD.
std::string Utf8Of(std::u32string_view points) {
  std::u16string units;
  for (const char32_t c : points) pf::AppendUtf16(units, c);
  return pf::Utf8Lenient(units);
}

// JSON text; nothing put in it is ill-formed, and should something be, it
// is replaced rather than thrown (the module runs without exceptions).
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Buffers that grew for a large text are given back once it is read.
template <class String>
void Trim(String& s) {
  if (s.capacity() > (std::size_t{1} << 26)) String().swap(s);
}

std::u16string_view Units(const char16_t* p, std::size_t n) { return {p, n}; }

// The character at `at` as "U+XXXX".
std::string CodePointLabel(std::u16string_view units, std::size_t at) {
  char32_t c = units[at];
  if (c >= 0xD800 && c <= 0xDBFF && at + 1 < units.size() && units[at + 1] >= 0xDC00 && units[at + 1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (units[at + 1] - 0xDC00);
  }
  char label[16];
  std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(c));
  return label;
}

std::optional<en::NamedEncoding> Resolve(const char* name, en::Direction direction) {
  std::string error;
  std::optional<en::NamedEncoding> named = en::ResolveEncodingName(name, direction, error);
  if (!named) Fail(kRange, error);
  return named;
}

en::LookalikeSource LookalikesOf(Engine& e) {
  // Our code pages are Windows': toward CP932.
  return [&e](std::u16string_view character) { return e.lookalikes->For(character, en::Lookalikes::kTowardCp932); };
}

// Whether `units` holds a surrogate that is not half of a pair, which the
// fast decoders of JavaScript would read as U+FFFD.
bool HasUnpaired(std::u16string_view units) {
  return en::detail::FindLoneSurrogate(units, 0, true) != std::u16string_view::npos;
}

// Entries joined by line feeds, which no entry holds; `count` tells zero
// entries from one empty one.
std::vector<std::u16string> SplitEntries(std::u16string_view joined, std::size_t count) {
  std::vector<std::u16string> entries;
  if (count == 0) return entries;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = joined.find(u'\n', start);
    entries.emplace_back(joined.substr(start, end == std::u16string_view::npos ? joined.size() - start : end - start));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return entries;
}

void JoinEntries(const std::vector<std::u16string>& entries, std::u16string& out) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) out += u'\n';
    out += entries[i];
  }
}

}  // namespace

extern "C" {

// ---- Results and errors ----------------------------------------------------

EMSCRIPTEN_KEEPALIVE const char16_t* qn_text() { return text.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qn_text_size() { return text.size(); }
// Whether qn_text holds a surrogate that is not half of a pair.
EMSCRIPTEN_KEEPALIVE int qn_text_unpaired() { return HasUnpaired(text) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* qn_bytes() { return bytes.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qn_bytes_size() { return bytes.size(); }
EMSCRIPTEN_KEEPALIVE const char* qn_json() { return json.c_str(); }
EMSCRIPTEN_KEEPALIVE int qn_error_kind() { return errorKind; }
EMSCRIPTEN_KEEPALIVE const char* qn_error_message() { return errorMessage.c_str(); }
EMSCRIPTEN_KEEPALIVE std::size_t qn_error_start() { return errorStart; }
EMSCRIPTEN_KEEPALIVE std::size_t qn_error_end() { return errorEnd; }
// Gives back the memory the last large result took.
EMSCRIPTEN_KEEPALIVE void qn_release() {
  Trim(text);
  Trim(bytes);
  Trim(json);
}

// ---- The plug-in -------------------------------------------------------------

EMSCRIPTEN_KEEPALIVE int qn_load() {
  if (engine != nullptr) return 0;
  auto loaded = std::make_unique<Engine>();
  std::string error;
  if (!loaded->plugin.Attach(en::LinkedPluginEntries(), "Quornel (linked in)", error)) {
    return Fail(kEngine, error);
  }
  // The table of filter 9 would live in the module's own file system: the
  // page keeps its answers itself (qn_apply_table).
  loaded->plugin.Init(u"/tmp/", u"Quornel");
  loaded->lookalikes = std::make_unique<en::Lookalikes>(loaded->plugin);
  loaded->filter = std::make_unique<en::TextFilter>(loaded->plugin);
  engine = loaded.release();  // lives as long as the module
  return 0;
}

EMSCRIPTEN_KEEPALIVE int qn_filters() {
  Json out = Json::array();
  const std::vector<en::FilterInfo> infos = engine->plugin.Filters();
  for (std::size_t i = 0; i < infos.size(); ++i) {
    out.push_back({{"index", i},
                   {"shortName", i < std::size(en::kShortNames) ? en::kShortNames[i] : ""},
                   {"name", pf::Utf8Lenient(infos[i].name)},
                   {"description", pf::Utf8Lenient(infos[i].description)}});
  }
  json = Dump(out);
  return 0;
}

// ---- Filters -----------------------------------------------------------------

// What filter `filter` (0-8) makes of the text: 0 with the result in
// qn_text, 1 when the filter changed nothing.
EMSCRIPTEN_KEEPALIVE int qn_apply(int filter, const char16_t* units, std::size_t size) {
  text.clear();
  if (en::TextFilter::LeavesAllBelow(filter, 0x80)) {
    const std::u16string_view source = Units(units, size);
    if (std::all_of(source.begin(), source.end(), [](char16_t u) { return u < 0x80; })) return 1;
  }
  bool unchanged = false;
  std::string error;
  if (!engine->filter->Filter(filter, Units(units, size), text, unchanged, error)) {
    return Fail(kEngine, "quornel: " + error);
  }
  return unchanged || text == Units(units, size) ? 1 : 0;
}

// A piece of a long text through NFC or NFD (filter 6 or 7), for a caller
// that hands the text over a piece at a time: what is filtered ends where
// the filter may cut (TextFilter::LastCut), or at the end with `last`.
// Returns twice the units filtered, plus 1 when the filter changed them
// (the result in qn_text); 0 when a piece that is not the last has no place
// to cut (the caller takes the text whole); -1 on failure.
EMSCRIPTEN_KEEPALIVE int qn_apply_piece(int filter, const char16_t* units, std::size_t size, int last) {
  text.clear();
  const std::size_t cut = last != 0 ? size : en::TextFilter::LastCut(filter, Units(units, size));
  if (cut == 0) return 0;
  bool unchanged = false;
  std::string error;
  if (!engine->filter->Filter(filter, Units(units, cut), text, unchanged, error)) {
    return Fail(kEngine, "quornel: " + error);
  }
  const bool changed = !unchanged && text != Units(units, cut);
  return static_cast<int>(2 * cut + (changed ? 1 : 0));
}

// ---- Encoding ----------------------------------------------------------------

EMSCRIPTEN_KEEPALIVE int qn_encode(const char16_t* units, std::size_t size, const char* encoding,
                                   const char* errors) {
  bytes.clear();
  const std::optional<en::NamedEncoding> named = Resolve(encoding, en::Direction::kOutput);
  if (!named) return -1;
  const std::optional<en::EncodeErrors> handling = en::ParseEncodeErrors(errors);
  if (!handling) {
    return Fail(kRange, std::string("unknown errors '") + errors +
                            "' (strict, best-fit, lookalike, replace or ignore)");
  }
  en::TextEncoder encoder(*named, *handling, LookalikesOf(*engine));
  const std::u16string_view source = Units(units, size);
  en::CodecFault fault;
  std::size_t faultAt = 0;
  // Each piece whole, an unpaired surrogate alone: no two pair up.
  const auto encodePiece = [&](std::size_t at, std::u16string_view piece) {
    if (encoder.Encode(piece, false, bytes, fault)) return true;
    faultAt = at;
    return false;
  };
  const bool ok = en::detail::ForEachPieceBetweenLoneSurrogates(source, true, encodePiece);
  if (!ok) {
    const std::size_t start = faultAt + fault.start;
    const std::size_t end = std::max(faultAt + fault.end, start + 1);
    return Fail(kType, "cannot encode " + CodePointLabel(source, start) + " at offset " + std::to_string(start) +
                           " in " + encoding + ": " + fault.reason,
                start, end);
  }
  if (!encoder.Encode({}, true, bytes, fault)) return Fail(kType, "cannot end the text: " + fault.reason);
  return 0;
}

// How many characters `encoding` does not write as themselves: what an
// encoding that is not strict writes as a look-alike or the default
// character (or, for an unpaired surrogate, refuses).
EMSCRIPTEN_KEEPALIVE int qn_substitutes(const char16_t* units, std::size_t size, const char* encoding) {
  const std::optional<en::NamedEncoding> named = Resolve(encoding, en::Direction::kOutput);
  if (!named) return -1;
  en::TextEncoder encoder(*named, en::EncodeErrors::kStrict);
  const std::u16string_view source = Units(units, size);
  int count = 0;
  for (std::size_t i = 0; i < source.size();) {
    std::size_t next = i + 1;
    if (source[i] >= 0xD800 && source[i] <= 0xDBFF && next < source.size() && source[next] >= 0xDC00 &&
        source[next] <= 0xDFFF) {
      ++next;
    }
    count += encoder.Carries(source.substr(i, next - i)) ? 0 : 1;
    i = next;
  }
  return count;
}

EMSCRIPTEN_KEEPALIVE int qn_decode(const char* data, std::size_t size, const char* encoding, const char* errors) {
  text.clear();
  const std::optional<en::NamedEncoding> named = Resolve(encoding, en::Direction::kInput);
  if (!named) return -1;
  const std::optional<en::DecodeErrors> handling = en::ParseDecodeErrors(errors);
  if (!handling) return Fail(kRange, std::string("unknown errors '") + errors + "' (strict, replace or ignore)");
  en::TextDecoder decoder(*named, *handling);
  en::CodecFault fault;
  if (!decoder.Decode(std::string_view(data, size), true, text, fault)) {
    const std::size_t start = static_cast<std::size_t>(decoder.WindowStart()) + fault.start;
    const std::size_t end = static_cast<std::size_t>(decoder.WindowStart()) + fault.end;
    std::string shown;
    for (std::size_t i = start; i < end && i < size && i < start + 8; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%s0x%02X", shown.empty() ? "" : " ",
                    static_cast<unsigned>(static_cast<unsigned char>(data[i])));
      shown += hex;
    }
    return Fail(kType, "The encoded data was not valid for encoding " + std::string(encoding) + ": " +
                           fault.reason + " (" + shown + ") at byte offset " + std::to_string(start),
                start, end);
  }
  return 0;
}

// ---- Guess, check, columns --------------------------------------------------

EMSCRIPTEN_KEEPALIVE int qn_guess(const char* data, std::size_t size) {
  const en::EncodingGuess guess = en::GuessEncoding(std::string_view(data, size));
  const auto name = [](en::Guessed g) {
    const std::optional<std::string_view> named = en::DecodableName(g);
    return named ? Json(std::string(*named)) : Json(nullptr);
  };
  Json out = {{"encoding", name(guess.encoding)},
              {"alternative", guess.Ambiguous() ? name(guess.runnerUp) : Json(nullptr)},
              {"undecidedBytes", guess.undecidedBytes}};
  json = Dump(out);
  return 0;
}

EMSCRIPTEN_KEEPALIVE int qn_check_rules() {
  json = Dump(Json(en::CheckRuleNames()));
  return 0;
}

// `rules`: names joined by commas; empty for the default. `language`: a
// locale name or tag for the messages ("ja", "en").
EMSCRIPTEN_KEEPALIVE int qn_check(const char16_t* units, std::size_t size, const char* rules, std::uint32_t codePage,
                                  const char* language) {
  const en::Language messages = en::LanguageOfLocale(language);
  std::vector<std::string> names;
  for (std::string_view rest = rules; !rest.empty();) {
    const std::size_t comma = rest.find(',');
    names.emplace_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  if (names.empty()) names = en::DefaultCheckRules();
  auto& slot = engine->rules[{names, codePage}];
  std::string error;
  if (slot == nullptr) slot = en::CheckRules::Make(names, engine->plugin, codePage, error);
  if (slot == nullptr) {
    engine->rules.erase({names, codePage});
    return Fail(kRange, error);
  }
  const std::u16string_view source = Units(units, size);
  std::vector<en::CheckFinding> findings;
  slot->Scan(source, findings);
  Json out = Json::array();
  for (const en::LocatedFinding& f : en::Locate(source, findings, slot->Names())) {
    out.push_back({{"line", f.line},
                   {"column", f.column},
                   {"endColumn", f.endColumn},
                   {"rule", f.rule},
                   {"text", Utf8Of(f.found)},
                   {"replacement", f.replacement ? Json(Utf8Of(*f.replacement)) : Json(nullptr)},
                   {"message", en::Describe(f, codePage, messages)},
                   {"speaks", f.speaks},
                   {"also", f.also}});
  }
  json = Dump(out);
  return 0;
}

EMSCRIPTEN_KEEPALIVE int qn_rule_description(const char* rule, const char* language) {
  json = en::RuleDescription(rule, en::LanguageOfLocale(language));
  return 0;
}

EMSCRIPTEN_KEEPALIVE int qn_characters_label(const char16_t* units, std::size_t size, const char* language) {
  json = en::CharactersLabel(Units(units, size), en::LanguageOfLocale(language));
  return 0;
}

// The character's name in `language` (a locale name or tag): the name
// Japanese users know it by for "ja" where it has one, its Unicode name
// otherwise.
EMSCRIPTEN_KEEPALIVE int qn_character_name(std::uint32_t c, const char* language) {
  json = en::NameIn(static_cast<char32_t>(c), en::LanguageOfLocale(language));
  return 0;
}

EMSCRIPTEN_KEEPALIVE double qn_width(const char16_t* units, std::size_t size) {
  return static_cast<double>(en::Columns(Units(units, size)));
}

EMSCRIPTEN_KEEPALIVE std::size_t qn_truncate(const char16_t* units, std::size_t size, double columns) {
  return en::FittingPrefix(Units(units, size), static_cast<std::int64_t>(columns));
}

// ---- Filter 9's question, as a table -----------------------------------------

// Each unit the ANSI code page cannot show as itself, once, in order of
// first appearance, into qn_text as records: the unit, the length of what
// the code page's round trip gives for it ("?" counts as nothing), then
// those units.
EMSCRIPTEN_KEEPALIVE int qn_lacking(const char16_t* units, std::size_t size) {
  text.clear();
  const pl::UnitRoundTrips& trips = pl::UnitRoundTrips::ForAnsiCodePage();
  std::vector<bool> seen(0x10000, false);
  int count = 0;
  for (const char16_t u : Units(units, size)) {
    if (seen[u] || trips.Survives(u)) continue;
    seen[u] = true;
    const std::u16string_view trip = trips.RoundTrip(u);
    const std::u16string_view suggestion = trip == u"?" ? std::u16string_view() : trip;
    text += u;
    text += static_cast<char16_t>(suggestion.size());
    text += suggestion;
    ++count;
  }
  return count;
}

// Filter 9 with `entries` (joined by line feeds, `count` of them) as its
// answers: qn_text gets the text, qn_bytes nothing; the table after the run
// (hits move to the front) and the units that found no answer, once each,
// come after the text in qn_text as "\n"-joined entries, then a zero unit,
// then the units. Returns the text's length.
EMSCRIPTEN_KEEPALIVE int qn_apply_table(const char16_t* units, std::size_t size, const char16_t* joined,
                                        std::size_t joinedSize, std::size_t count) {
  const pl::UnitRoundTrips& trips = pl::UnitRoundTrips::ForAnsiCodePage();
  pl::ReplacementTable table(SplitEntries(Units(joined, joinedSize), count));
  std::u16string result;
  std::u16string unanswered;
  std::vector<bool> missed(0x10000, false);
  const std::u16string_view source = Units(units, size);
  result.reserve(source.size());
  for (const char16_t u : source) {
    std::u16string_view replacement;
    if (trips.Survives(u)) {
      result += u;
    } else if (table.Find(u, replacement)) {
      result.append(replacement);
    } else {
      result += u;  // no answer: the unit stays, as when the dialog is closed
      if (!missed[u]) unanswered += u;
      missed[u] = true;
    }
  }
  const std::vector<std::u16string> after = table.Entries();
  text = std::move(result);
  const auto length = static_cast<int>(text.size());
  JoinEntries(after, text);
  text += u'\0';
  text += unanswered;
  json = std::to_string(after.size());
  return length;
}

// The entries of a table file, joined by line feeds into qn_text; returns
// how many.
EMSCRIPTEN_KEEPALIVE int qn_read_table(const char* data, std::size_t size) {
  const std::vector<std::u16string> entries = pl::DecodeTableFile(std::string_view(data, size), pl::AnsiCodePage());
  text.clear();
  JoinEntries(entries, text);
  return static_cast<int>(entries.size());
}

EMSCRIPTEN_KEEPALIVE int qn_write_table(const char16_t* joined, std::size_t joinedSize, std::size_t count) {
  const std::vector<std::u16string> entries = SplitEntries(Units(joined, joinedSize), count);
  for (const std::u16string& entry : entries) {
    if (entry.find(u'\r') != std::u16string::npos) return Fail(kRange, "a table entry cannot hold a line break");
  }
  bytes = pl::EncodeTableFile(entries);
  return 0;
}

// ---- Repair --------------------------------------------------------------------

// The engine's default, which repair() takes when given none.
EMSCRIPTEN_KEEPALIVE double qn_repair_min_confidence() { return en::repair::RepairOptions{}.minConfidence; }

EMSCRIPTEN_KEEPALIVE int qn_may_be_garbled(const char16_t* units, std::size_t size) {
  return en::repair::MayBeGarbled(Units(units, size)) ? 1 : 0;
}

// The repaired text in qn_text and its changes in qn_json, places in UTF-16
// units of the text given: {start, end, afterSize, chain, confidence, sure}.
// quornel.mjs cuts `before` from its own string and `after` from the
// repaired one, so both come back unit for unit, lone surrogates too, which
// JSON would not carry. Returns how many changes.
EMSCRIPTEN_KEEPALIVE int qn_repair(const char16_t* units, std::size_t size, double minConfidence) {
  en::repair::RepairOptions options;
  options.minConfidence = minConfidence;
  en::repair::Repaired repaired = en::repair::RepairText(Units(units, size), options);
  Json out = Json::array();
  for (const en::repair::Change& change : repaired.changes) {
    out.push_back({{"start", change.start},
                   {"end", change.end},
                   {"afterSize", change.after.size()},
                   {"chain", change.chain},
                   {"confidence", change.confidence},
                   {"sure", change.Sure()}});
  }
  text = std::move(repaired.text);
  json = Dump(out);
  return static_cast<int>(repaired.changes.size());
}

EMSCRIPTEN_KEEPALIVE int qn_looks_like_zip(const char* data, std::size_t size) {
  return en::repair::LooksLikeZip(std::string_view(data, size)) ? 1 : 0;
}

// The archive with its names repaired in qn_bytes, the renamed entries in
// qn_json as {before (the stored bytes, as numbers), after, how}.
EMSCRIPTEN_KEEPALIVE int qn_repair_zip(const char* data, std::size_t size) {
  bytes.clear();
  std::vector<en::repair::ZipNameChange> changes;
  std::string error;
  if (!en::repair::RepairZipNames(
          std::string_view(data, size), [](std::string_view raw) { return en::repair::ReadStoredName(raw); }, bytes,
          changes, error)) {
    return Fail(kArchive, error);
  }
  Json out = Json::array();
  for (const en::repair::ZipNameChange& change : changes) {
    Json before = Json::array();
    for (const char c : change.before) before.push_back(static_cast<unsigned char>(c));
    out.push_back({{"before", std::move(before)}, {"after", change.after}, {"how", change.how}});
  }
  json = Dump(out);
  return static_cast<int>(changes.size());
}

}  // extern "C"
