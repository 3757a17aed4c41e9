// The language server suites' fixture: the plug-in loaded once per suite,
// a session with the server per test, and the texts the findings are in.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/loaded_plugin.h"
#include "lsp/support/lsp_session.h"

namespace quornel::testing {

// 〜 (U+301C) is what CP932 writes as ～ (U+FF5E); 剝 (U+525D) is JIS X 0213
// only, with 剥 (U+5265) in JIS X 0208; 𠮟 (U+20B9F) is a surrogate pair in
// UTF-16 and four bytes in UTF-8.
inline const std::string kWaveDash = "\xE3\x80\x9C";
inline const std::string kFullwidthTilde = "\xEF\xBD\x9E";
inline const std::string kHagu = "\xE5\x89\x9D";
inline const std::string kHagu0208 = "\xE5\x89\xA5";
inline const std::string kShikaru = "\xF0\xA0\xAE\x9F";

inline constexpr const char* kUri = "file:///nonexistent/quornel-lsp-test/doc.txt";

class LspTest : public LoadedPluginTest {
 protected:
  void SetUp() override { session_ = std::make_unique<LspSession>(*plugin_); }
  void TearDown() override { session_.reset(); }

  // A session of its own options, in place of the test's.
  void Restart(const lsp::ServerOptions& options) { session_ = std::make_unique<LspSession>(*plugin_, options); }

  // The encoding a client that offers only `encoding` works in.
  static json OnlyEncoding(const std::string& encoding) {
    return json{{"general", {{"positionEncodings", json::array({encoding})}}}};
  }

  static json Range(std::size_t line, std::size_t character, std::size_t endLine, std::size_t endCharacter) {
    return json{{"start", {{"line", line}, {"character", character}}},
                {"end", {{"line", endLine}, {"character", endCharacter}}}};
  }

  void Change(std::int64_t version, json changes, const std::string& uri = kUri) {
    session_->Notify("textDocument/didChange",
                     {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", std::move(changes)}});
  }

  // The code actions for `range`, of the kinds in `only` (none: any).
  json CodeActions(const json& range, const std::vector<std::string>& only = {}, const std::string& uri = kUri) {
    json context{{"diagnostics", json::array()}};
    if (!only.empty()) context["only"] = only;
    const json params{{"textDocument", {{"uri", uri}}}, {"range", range}, {"context", std::move(context)}};
    return session_->Call("textDocument/codeAction", params)["result"];
  }

  // The ranges of some diagnostics, for comparing with a table.
  static std::vector<json> Ranges(const json& diagnostics) {
    std::vector<json> ranges;
    for (const json& d : diagnostics) ranges.push_back(d["range"]);
    return ranges;
  }

  std::unique_ptr<LspSession> session_;
};

}  // namespace quornel::testing
