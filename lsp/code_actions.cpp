#include "lsp/code_actions.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/text/character_labels.h"
#include "engine/text/messages.h"
#include "platform/unicode_text.h"

namespace quornel::lsp {
namespace {

using nlohmann::json;

json TextEdit(PositionFinder& finder, std::size_t begin, std::size_t end, std::u16string_view text) {
  const Position start = finder.At(begin);
  return json{{"range", RangeJson(start, finder.At(end))}, {"newText", platform::Utf8Lenient(text)}};
}

json WorkspaceEdit(const CodeActionRequest& request, json edits) {
  if (request.documentChanges) {
    json change{{"textDocument", {{"uri", request.uri}, {"version", request.version}}}, {"edits", std::move(edits)}};
    return json{{"documentChanges", json::array({std::move(change)})}};
  }
  return json{{"changes", {{request.uri, std::move(edits)}}}};
}

// Whether a place touches the range asked about. An empty range (a cursor)
// touches a place it stands in or at either end of.
bool Touches(std::size_t placeBegin, std::size_t placeEnd, std::size_t begin, std::size_t end) {
  if (begin == end) return placeBegin <= begin && begin <= placeEnd;
  return placeBegin < end && begin < placeEnd;
}

}  // namespace

bool KindWanted(const std::vector<std::string>& only, const std::string& kind) {
  if (only.empty()) return true;
  return std::any_of(only.begin(), only.end(), [&kind](const std::string& o) {
    return kind == o || (kind.size() > o.size() && kind.compare(0, o.size(), o) == 0 && kind[o.size()] == '.');
  });
}

json CodeActions(const CodeActionRequest& request, const TextDocument& document, const CheckedText& checked,
                 PositionEncoding encoding, engine::CheckSeverity severity, std::uint32_t codePage,
                 DiagnosticWriter& writer) {
  json actions = json::array();
  const std::u16string& text = document.Text();
  const std::vector<std::string>& names = checked.rules->Names();

  if (KindWanted(request.only, "quickfix")) {
    PositionFinder finder(text, document.Lines(), encoding);
    for (const engine::FindingPlace& place : checked.places) {
      if (place.begin > request.end) break;
      if (!Touches(place.begin, place.end, request.begin, request.end)) continue;
      std::string written;
      writer.Append(written, text, checked, place, finder, severity, codePage);
      const json diagnostic = json::parse(written);
      // The speaker's proposal first and preferred, then any other rule's
      // that writes something else.
      std::vector<std::size_t> members{place.speaker};
      members.insert(members.end(), place.others.begin(), place.others.end());
      std::vector<std::pair<std::size_t, std::u16string>> offered;  // (begin, text) already offered
      for (const std::size_t m : members) {
        const engine::CheckFinding& f = checked.findings[m];
        if (!f.replacement) continue;
        if (std::find(offered.begin(), offered.end(), std::make_pair(f.begin, *f.replacement)) != offered.end()) {
          continue;
        }
        offered.emplace_back(f.begin, *f.replacement);
        // Both sides named, as the diagnostic does: a look-alike's glyph
        // alone would not tell it from what it replaces.
        const std::string title =
            engine::Fill(engine::Translate(N_("Replace {0} with {1} ({2})"), writer.MessageLanguage()),
                 {engine::CharactersLabel(std::u16string_view(text).substr(f.begin, f.end - f.begin), writer.MessageLanguage()),
                  engine::CharactersLabel(std::u16string_view(*f.replacement), writer.MessageLanguage()), names[f.rule]});
        json action{{"title", title},
                    {"kind", "quickfix"},
                    {"diagnostics", json::array({diagnostic})},
                    {"edit", WorkspaceEdit(request, json::array({TextEdit(finder, f.begin, f.end, *f.replacement)}))}};
        if (offered.size() == 1) action["isPreferred"] = true;
        actions.push_back(std::move(action));
      }
    }
  }

  if (KindWanted(request.only, kFixAllKind)) {
    // Places never overlap, so their speakers' proposals make edits that
    // do not either.
    json edits = json::array();
    PositionFinder finder(text, document.Lines(), encoding);
    for (const engine::FindingPlace& place : checked.places) {
      const engine::CheckFinding& f = checked.findings[place.speaker];
      if (f.replacement) edits.push_back(TextEdit(finder, f.begin, f.end, *f.replacement));
    }
    if (!edits.empty()) {
      actions.push_back(json{{"title", std::string(engine::Translate(N_("Fix all quornel findings in this file"),
                                                                     writer.MessageLanguage()))},
                             {"kind", kFixAllKind},
                             {"edit", WorkspaceEdit(request, std::move(edits))}});
    }
  }
  return actions;
}

}  // namespace quornel::lsp
