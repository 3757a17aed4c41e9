// The proposals of a document's findings as code actions: a quick fix per
// proposal at the places a range touches, and one action that writes every
// place's proposal at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/check/check_config.h"
#include "lsp/diagnostics.h"
#include "lsp/positions.h"
#include "lsp/text_document.h"

namespace quornel::lsp {

inline constexpr const char* kFixAllKind = "source.fixAll.quornel";

struct CodeActionRequest {
  std::string uri;
  std::int64_t version = 0;
  std::size_t begin = 0;  // the range asked about, in UTF-16 units
  std::size_t end = 0;
  // The kinds the client asked for (context.only); empty: any.
  std::vector<std::string> only;
  // Whether the client takes documentChanges (with the version the edits
  // are for) in a WorkspaceEdit; otherwise `changes`.
  bool documentChanges = false;
};

// Whether an action of `kind` answers a request for `only`: kinds are
// hierarchical, so "source" asks for "source.fixAll.quornel" too.
bool KindWanted(const std::vector<std::string>& only, const std::string& kind);

// The actions for `request`; `writer` writes the diagnostics they fix as
// they were published.
nlohmann::json CodeActions(const CodeActionRequest& request, const TextDocument& document, const CheckedText& checked,
                           PositionEncoding encoding, engine::CheckSeverity severity, std::uint32_t codePage,
                           DiagnosticWriter& writer);

}  // namespace quornel::lsp
