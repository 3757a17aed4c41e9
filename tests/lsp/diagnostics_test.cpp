// Diagnostics: where the findings lie in each position encoding, how
// changes move them, and what the client's settings make of them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lsp/lsp_fixture.h"

namespace quornel::testing {
namespace {

bool IsDiagnostics(const json& m) { return m.value("method", "") == "textDocument/publishDiagnostics"; }

TEST_F(LspTest, InitializeChoosesTheFirstEncodingOfTheClientsThatTheServerKnows) {
  const struct {
    json offered;  // general.positionEncodings; null: the client says nothing
    const char* chosen;
  } cases[] = {
      {nullptr, "utf-16"},
      {json::array({"utf-8"}), "utf-8"},
      {json::array({"utf-32", "utf-8", "utf-16"}), "utf-32"},
      {json::array({"latin-1", 7, "utf-8"}), "utf-8"},
      {json::array({"latin-1"}), "utf-16"},
      {json::array(), "utf-16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered.dump());
    Restart({});
    const json capabilities =
        c.offered.is_null() ? json::object() : json{{"general", {{"positionEncodings", c.offered}}}};
    const json result = session_->Initialize(capabilities);
    EXPECT_EQ(result["capabilities"]["positionEncoding"], c.chosen);
    EXPECT_EQ(result["capabilities"]["textDocumentSync"]["change"], 2) << "incremental";
    EXPECT_EQ(result["capabilities"]["textDocumentSync"]["openClose"], true);
    EXPECT_EQ(result["capabilities"]["codeActionProvider"]["codeActionKinds"],
              json::array({"quickfix", "source.fixAll.quornel"}));
    EXPECT_EQ(session_->Finish(), 0);
  }
}

// 𠮟 (two UTF-16 units, four UTF-8 bytes) and は stand before 〜 on line 1.
TEST_F(LspTest, RangesAreCountedInTheNegotiatedEncoding) {
  const struct {
    const char* encoding;
    json shikaru, waveDash;
  } cases[] = {
      {"utf-16", Range(1, 0, 1, 2), Range(1, 3, 1, 4)},
      {"utf-8", Range(1, 0, 1, 4), Range(1, 7, 1, 10)},
      {"utf-32", Range(1, 0, 1, 1), Range(1, 2, 1, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Restart({});
    session_->Initialize(OnlyEncoding(c.encoding));
    session_->Open(kUri, "abc\n" + kShikaru + "\xE3\x81\xAF" + kWaveDash + "\n", 7);
    const json diagnostics = session_->Diagnostics(kUri, 7);
    ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
    EXPECT_EQ(Ranges(diagnostics), (std::vector<json>{c.shikaru, c.waveDash}));
    const json& waveDash = diagnostics[1];
    EXPECT_EQ(waveDash["message"], kWaveDash + " U+301C WAVE DASH \u2192 " + kFullwidthTilde + " U+FF5E FULLWIDTH TILDE");
    EXPECT_EQ(waveDash["code"], "shift_jis");
    EXPECT_EQ(waveDash["source"], "quornel");
    EXPECT_EQ(waveDash["severity"], 2) << "a warning unless configured";
  }
}

TEST_F(LspTest, ChangesMoveTheFindings) {
  session_->Initialize();
  session_->Open(kUri, kWaveDash + "\n");
  EXPECT_EQ(Ranges(session_->Diagnostics(kUri, 1)), (std::vector<json>{Range(0, 0, 0, 1)}));

  Change(2, json::array({{{"range", Range(0, 0, 0, 0)}, {"text", kShikaru}}}));
  EXPECT_EQ(Ranges(session_->Diagnostics(kUri, 2)), (std::vector<json>{Range(0, 0, 0, 2), Range(0, 2, 0, 3)}));

  // Each change counts in the text the one before it left: 剝 goes on the
  // line after 〜 once 𠮟 is gone.
  Change(3, json::array({{{"range", Range(0, 0, 0, 2)}, {"text", ""}},
                         {{"range", Range(1, 0, 1, 0)}, {"text", "x" + kHagu}}}));
  EXPECT_EQ(Ranges(session_->Diagnostics(kUri, 3)), (std::vector<json>{Range(0, 0, 0, 1), Range(1, 1, 1, 2)}));

  Change(4, json::array({{{"text", "plain\r\n" + kHagu}}}));
  EXPECT_EQ(Ranges(session_->Diagnostics(kUri, 4)), (std::vector<json>{Range(1, 0, 1, 1)}));
  EXPECT_EQ(session_->Finish(), 0);
}

TEST_F(LspTest, ABurstOfChangesIsCheckedOnceItRests) {
  Restart({.debounce = std::chrono::milliseconds(300)});
  session_->Initialize();
  session_->Open(kUri, "");
  ASSERT_EQ(session_->Diagnostics(kUri, 1), json::array());
  for (int version = 2; version <= 6; ++version) {
    Change(version, json::array({{{"range", Range(0, 0, 0, 0)}, {"text", kWaveDash}}}));
  }
  EXPECT_EQ(Ranges(session_->Diagnostics(kUri, 6)),
            (std::vector<json>{Range(0, 0, 0, 1), Range(0, 1, 0, 2), Range(0, 2, 0, 3), Range(0, 3, 0, 4),
                               Range(0, 4, 0, 5)}));
  EXPECT_FALSE(session_->Queued(IsDiagnostics))
      << "the versions in between were never checked";
  EXPECT_EQ(session_->Finish(), 0);
}

TEST_F(LspTest, AChangeThatDoesNotFitLeavesTheDocumentAsItWas) {
  session_->Initialize();
  session_->Open(kUri, kWaveDash + "\n");
  session_->Diagnostics(kUri, 1);
  // The second change of the batch lies past the end: neither is taken.
  Change(2, json::array({{{"range", Range(0, 0, 0, 0)}, {"text", "abc"}},
                         {{"range", Range(9, 0, 9, 1)}, {"text", "x"}}}));
  const json warning = session_->Take([](const json& m) { return m.value("method", "") == "window/showMessage"; });
  ASSERT_FALSE(warning.is_null());
  EXPECT_EQ(warning["params"]["type"], 2);
  EXPECT_NE(warning["params"]["message"].get<std::string>().find("reopen"), std::string::npos);
  // A later change that fits the kept text is taken.
  Change(3, json::array({{{"range", Range(0, 1, 0, 1)}, {"text", kHagu}}}));
  EXPECT_EQ(Ranges(session_->Diagnostics(kUri, 3)), (std::vector<json>{Range(0, 0, 0, 1), Range(0, 1, 0, 2)}));
  EXPECT_FALSE(session_->Queued([](const json& m) { return IsDiagnostics(m) && m["params"]["version"] == 2; }));
  EXPECT_EQ(session_->Finish(), 0);
  EXPECT_NE(session_->Log().find("kept as it was"), std::string::npos) << session_->Log();
}

TEST_F(LspTest, ClosingADocumentClearsItsDiagnostics) {
  session_->Initialize();
  session_->Open(kUri, kWaveDash);
  ASSERT_EQ(session_->Diagnostics(kUri, 1).size(), 1u);
  session_->Notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  const json cleared = session_->Take([](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics" && !m["params"].contains("version");
  });
  ASSERT_FALSE(cleared.is_null());
  EXPECT_EQ(cleared["params"]["diagnostics"], json::array());
  // The document is gone: a change to it is passed over, and no code action is offered.
  Change(2, json::array({{{"text", kWaveDash}}}));
  EXPECT_EQ(CodeActions(Range(0, 0, 0, 0)), json::array());
  EXPECT_EQ(session_->Finish(), 0);
}

TEST_F(LspTest, RulesFlaggingTheSameCharactersMakeOneDiagnostic) {
  session_->Initialize({}, {{"rules", {"ansi", "jisx0208", "shift_jis"}}});
  session_->Open(kUri, kWaveDash);
  const json diagnostics = session_->Diagnostics(kUri);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "shift_jis") << "the rule with the most specific fix speaks";
  EXPECT_EQ(diagnostics[0]["message"],
            kWaveDash + " U+301C WAVE DASH \u2192 " + kFullwidthTilde + " U+FF5E FULLWIDTH TILDE [also: ansi, jisx0208]");
  EXPECT_EQ(session_->Finish(), 0);
}

// A client that says it speaks Japanese gets the names Japanese users know
// the characters by, in the diagnostics and the quick fix alike.
TEST_F(LspTest, MessagesAreInTheClientsLanguage) {
  session_->Initialize({}, {{"rules", {"jisx0208"}}}, "ja-JP");
  session_->Open(kUri, kWaveDash);
  const json diagnostics = session_->Diagnostics(kUri);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  const std::string japanese = kWaveDash + " U+301C \u6CE2\u30C0\u30C3\u30B7\u30E5 \u2192 " + kFullwidthTilde +
                               " U+FF5E \u5168\u89D2\u30C1\u30EB\u30C0";  // 波ダッシュ → 全角チルダ
  EXPECT_EQ(diagnostics[0]["message"], japanese);
  const json actions = CodeActions(Range(0, 0, 0, 1), {"quickfix"});
  ASSERT_EQ(actions.size(), 1u) << actions.dump();
  EXPECT_NE(actions[0]["title"].get<std::string>().find("U+301C \u6CE2\u30C0\u30C3\u30B7\u30E5"), std::string::npos)
      << actions[0]["title"];
  EXPECT_EQ(session_->Finish(), 0);
}

TEST_F(LspTest, SettingsComeFromTheClientAndChangeWithIt) {
  // か and a combining voiced mark: nfc composes them; shift_jis flags the mark.
  const std::string text = "\xE3\x81\x8B\xE3\x82\x99 " + kWaveDash;
  session_->Initialize({}, {{"rules", {"nfc"}}, {"severity", "error"}});
  session_->Open(kUri, text);
  json diagnostics = session_->Diagnostics(kUri);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "nfc");
  EXPECT_EQ(diagnostics[0]["severity"], 1);

  // The section replaces what initialize gave: the rules are the defaults again.
  session_->Notify("workspace/didChangeConfiguration", {{"settings", {{"quornel", {{"severity", "hint"}}}}}});
  diagnostics = session_->Diagnostics(kUri);
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[1]["code"], "shift_jis");
  EXPECT_EQ(diagnostics[1]["severity"], 4);

  // Settings without a section of ours change nothing: no check is due
  // (a code action would run one first and publish it).
  session_->Notify("workspace/didChangeConfiguration", {{"settings", {{"otherTool", {{"rules", 1}}}}}});
  CodeActions(Range(0, 0, 0, 0));
  EXPECT_FALSE(session_->Queued(IsDiagnostics))
      << "the settings of another tool were taken for ours";
  // Settings without the section, keys of the wrong type: a warning, the rest taken.
  session_->Notify("workspace/didChangeConfiguration",
                   {{"settings", {{"rules", "nfc"}, {"severity", "loud"}, {"codepage", 932}}}});
  const json warning = session_->Take([](const json& m) { return m.value("method", "") == "window/showMessage"; });
  ASSERT_FALSE(warning.is_null());
  const std::string said = warning["params"]["message"];
  EXPECT_NE(said.find("'rules'"), std::string::npos) << said;
  EXPECT_NE(said.find("'severity'"), std::string::npos) << said;
  diagnostics = session_->Diagnostics(kUri);
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[1]["severity"], 2);

  // An unknown rule: nothing is checked, and the one diagnostic says why.
  session_->Notify("workspace/didChangeConfiguration", {{"settings", {{"quornel", {{"rules", {"shift-jis"}}}}}}});
  diagnostics = session_->Diagnostics(kUri);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["range"], Range(0, 0, 0, 0));
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("unknown rule 'shift-jis'"), std::string::npos);
  EXPECT_EQ(CodeActions(Range(0, 0, 0, 3)), json::array());
  EXPECT_EQ(session_->Finish(), 0);
}

}  // namespace
}  // namespace quornel::testing
