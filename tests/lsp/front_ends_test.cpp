// The check cases of the table every front end reads
// (tests/fixtures/front_ends.json), through the language server: one
// diagnostic per place, at the place, with the message the command line
// prints, in English and for a Japanese client in Japanese.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp_fixture.h"

namespace quornel::testing {
namespace {

TEST_F(LspTest, TheFrontEndsTableChecksAsTheCommandLineDoes) {
  std::ifstream in(QUORNEL_SOURCE_DIR "/tests/fixtures/front_ends.json");
  const json cases = json::parse(in);
  for (const json& c : cases["check"]) {
    for (const char* locale : {"en", "ja"}) {
      SCOPED_TRACE(c.dump() + " " + locale);
      Restart({});
      session_->Initialize({}, {{"rules", c["rules"]}}, locale);
      session_->Open(kUri, c["text"].get<std::string>());
      const json diagnostics = session_->Diagnostics(kUri);
      ASSERT_EQ(diagnostics.size(), c["findings"].size()) << diagnostics.dump();
      for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        const json& f = c["findings"][i];
        const json& message = f[std::string(locale) == "ja" ? "message_ja" : "message"];
        // The table's texts hold no character of the astral planes: its
        // columns, counted in characters, are UTF-16 columns too.
        const std::size_t line = f["line"].get<std::size_t>() - 1;
        EXPECT_EQ(diagnostics[i]["range"],
                  Range(line, f["column"].get<std::size_t>() - 1, line, f["end_column"].get<std::size_t>() - 1));
        EXPECT_EQ(diagnostics[i]["code"], f["rule"]);
        EXPECT_EQ(diagnostics[i]["message"], message);
      }
      EXPECT_EQ(session_->Finish(), 0);
    }
  }
}

}  // namespace
}  // namespace quornel::testing
