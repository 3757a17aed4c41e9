// Code actions: a quick fix per proposal where the client asks, and one
// action that writes every proposal of the document.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lsp/lsp_fixture.h"

namespace quornel::testing {
namespace {

// The edits of a WorkspaceEdit for `uri`, in either of its two shapes.
json EditsOf(const json& edit, const std::string& uri = kUri) {
  if (edit.contains("documentChanges")) return edit["documentChanges"][0]["edits"];
  return edit["changes"][uri];
}

std::vector<std::string> Kinds(const json& actions) {
  std::vector<std::string> kinds;
  for (const json& a : actions) kinds.push_back(a["kind"]);
  return kinds;
}

TEST_F(LspTest, AQuickFixWritesTheProposalAtTheCursor) {
  const std::string text = kShikaru + "\xE3\x81\xAF" + kWaveDash + "\n";
  // The cursor just before 〜, a range over は〜, and the cursor just after
  // 〜 (where an editor leaves it once 〜 is typed), in each encoding.
  const struct {
    const char* encoding;
    json cursor, span, after;
  } cases[] = {
      {"utf-16", Range(0, 3, 0, 3), Range(0, 2, 0, 4), Range(0, 4, 0, 4)},
      {"utf-8", Range(0, 7, 0, 7), Range(0, 4, 0, 10), Range(0, 10, 0, 10)},
      {"utf-32", Range(0, 2, 0, 2), Range(0, 1, 0, 3), Range(0, 3, 0, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Restart({});
    session_->Initialize(OnlyEncoding(c.encoding), {{"rules", {"shift_jis", "ansi"}}});
    session_->Open(kUri, text);
    const json published = session_->Diagnostics(kUri);
    for (const json& range : {c.cursor, c.span, c.after}) {
      const json actions = CodeActions(range, {"quickfix"});
      // shift_jis and ansi both propose ～ there: one action, not two.
      ASSERT_EQ(actions.size(), 1u) << actions.dump();
      const json& fix = actions[0];
      EXPECT_EQ(fix["kind"], "quickfix");
      EXPECT_EQ(fix["title"], "Replace " + kWaveDash + " U+301C WAVE DASH with " + kFullwidthTilde +
                                  " U+FF5E FULLWIDTH TILDE (shift_jis)");
      EXPECT_EQ(fix["isPreferred"], true);
      EXPECT_EQ(fix["diagnostics"], json::array({published[1]})) << "the diagnostic as published";
      EXPECT_EQ(ApplyEdits(text, EditsOf(fix["edit"]), c.encoding), kShikaru + "\xE3\x81\xAF" + kFullwidthTilde + "\n");
    }
    // On the empty last line there is nothing to fix.
    EXPECT_EQ(CodeActions(Range(1, 0, 1, 0), {"quickfix"}), json::array());
  }
}

TEST_F(LspTest, FixAllWritesEveryPlacesProposalOnce) {
  // か and a combining voiced mark: nfc proposes が for both, shift_jis
  // flags the mark alone. The edits must not overlap.
  const std::string text = "\xE3\x81\x8B\xE3\x82\x99 " + kWaveDash + "\n" + kShikaru + kHagu + "\n";
  const std::string fixed = "\xE3\x81\x8C " + kFullwidthTilde + "\n\xE5\x8F\xB1" + kHagu0208 + "\n";
  for (const char* encoding : {"utf-16", "utf-8", "utf-32"}) {
    SCOPED_TRACE(encoding);
    Restart({});
    session_->Initialize(OnlyEncoding(encoding), {{"rules", {"shift_jis", "nfc"}}});
    session_->Open(kUri, text);
    ASSERT_EQ(session_->Diagnostics(kUri).size(), 4u);
    const json actions = CodeActions(Range(0, 0, 0, 0), {"source.fixAll"});
    ASSERT_EQ(actions.size(), 1u) << actions.dump();
    EXPECT_EQ(actions[0]["kind"], "source.fixAll.quornel");
    EXPECT_EQ(actions[0]["title"], "Fix all quornel findings in this file");
    const json edits = EditsOf(actions[0]["edit"]);
    EXPECT_EQ(edits.size(), 4u);
    EXPECT_EQ(ApplyEdits(text, edits, encoding), fixed);
    // Written back, nothing is left to find.
    Change(2, json::array({{{"text", fixed}}}));
    EXPECT_EQ(session_->Diagnostics(kUri, 2), json::array());
    EXPECT_EQ(CodeActions(Range(0, 0, 2, 0)), json::array());
  }
}

TEST_F(LspTest, ActionsAreOfTheKindsAsked) {
  session_->Initialize();
  session_->Open(kUri, kWaveDash);
  session_->Diagnostics(kUri);
  const struct {
    std::vector<std::string> only;
    std::vector<std::string> kinds;
  } cases[] = {
      {{}, {"quickfix", "source.fixAll.quornel"}},
      {{"quickfix"}, {"quickfix"}},
      {{"source"}, {"source.fixAll.quornel"}},
      {{"source.fixAll"}, {"source.fixAll.quornel"}},
      {{"source.fix"}, {}},  // kinds are matched by whole parts
      {{"refactor", "quickfix"}, {"quickfix"}},
      {{"refactor"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json(c.only).dump());
    EXPECT_EQ(Kinds(CodeActions(Range(0, 0, 0, 1), c.only)), c.kinds);
  }
  EXPECT_EQ(session_->Finish(), 0);
}

TEST_F(LspTest, EditsNameTheVersionWhenTheClientTakesDocumentChanges) {
  Restart({.debounce = std::chrono::seconds(30)});
  session_->Initialize({{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}});
  session_->Open(kUri, kWaveDash, 41);
  Change(42, json::array({{{"range", Range(0, 0, 0, 0)}, {"text", "a"}}}));
  // Asked before the change was checked: the actions are for the text as
  // it is now, version 42.
  const json actions = CodeActions(Range(0, 1, 0, 1), {"quickfix"});
  ASSERT_EQ(actions.size(), 1u) << actions.dump();
  const json& change = actions[0]["edit"]["documentChanges"][0];
  EXPECT_EQ(change["textDocument"], json({{"uri", kUri}, {"version", 42}}));
  EXPECT_EQ(change["edits"][0]["range"], Range(0, 1, 0, 2));
  EXPECT_EQ(session_->Finish(), 0);
}

TEST_F(LspTest, NoFixAllWhereNothingHasAProposal) {
  session_->Initialize();
  // A combining mark alone: shift_jis flags it and has nothing to write.
  session_->Open(kUri, "x\xE3\x82\x99");
  ASSERT_EQ(session_->Diagnostics(kUri).size(), 1u);
  EXPECT_EQ(CodeActions(Range(0, 0, 0, 2)), json::array());
  EXPECT_EQ(session_->Finish(), 0);
}

}  // namespace
}  // namespace quornel::testing
