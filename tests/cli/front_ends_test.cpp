// The table of cases every front end reads (tests/fixtures/front_ends.json),
// through the command line: the language server, the Python package, the
// npm package and the page read the same table, so that a disagreement
// between them fails a test.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/cli_fixture.h"

namespace quornel::testing {
namespace {

using nlohmann::json;

json Cases() {
  std::ifstream in(QUORNEL_SOURCE_DIR "/tests/fixtures/front_ends.json");
  return json::parse(in);
}

std::string Bytes(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buffer[3];
  for (const char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(c));
    out += buffer;
  }
  return out;
}

using FrontEnds = CliTest;

// Decoding and encoding go through `run nfc`, which leaves the table's
// texts (all in NFC) as they are.
TEST_F(FrontEnds, DecodeAndEncode) {
  const json cases = Cases();
  for (const json& c : cases["decode"]) {
    const CliResult r = Quornel("run nfc --input-encoding " + c["encoding"].get<std::string>(), Bytes(c["bytes"]));
    EXPECT_EQ(r.out, c["text"].get<std::string>()) << c.dump() << r.err;
  }
  for (const json& c : cases["encode"]) {
    const CliResult r = Quornel("run nfc --output-encoding " + c["encoding"].get<std::string>() + " --errors " +
                                    c["errors"].get<std::string>(),
                                c["text"].get<std::string>());
    EXPECT_EQ(Hex(r.out), c["bytes"].get<std::string>()) << c.dump() << r.err;
  }
}

TEST_F(FrontEnds, Apply) {
  const json cases = Cases();  // kept: a temporary would end before the loop
  for (const json& c : cases["apply"]) {
    const CliResult r = Quornel("run " + c["filter"].get<std::string>(), c["text"].get<std::string>());
    EXPECT_EQ(r.out, c["result"].get<std::string>()) << c.dump() << r.err;
  }
}

TEST_F(FrontEnds, CheckInEnglishAndJapanese) {
  const json cases = Cases();  // kept: a temporary would end before the loop
  for (const json& c : cases["check"]) {
    std::string rules;
    for (const json& rule : c["rules"]) rules += " --rule " + rule.get<std::string>();
    const CliResult r = Quornel("check --no-config --format json" + rules + " -", c["text"].get<std::string>());
    json got = json::array();
    for (std::size_t at = 0; at < r.out.size();) {
      const std::size_t end = r.out.find('\n', at);
      const json f = json::parse(r.out.substr(at, end - at));
      got.push_back({{"line", f["line"]}, {"column", f["column"]}, {"end_column", f["end_column"]},
                     {"rule", f["rule"]}, {"text", f["text"]}, {"replacement", f["replacement"]},
                     {"message", f["message"]}});
      at = end + 1;
    }
    json expected = c["findings"];
    for (json& f : expected) f.erase("message_ja");
    EXPECT_EQ(got, expected) << r.err;
    // The same findings in Japanese, as the text output says them.
    const CliResult japanese =
        Quornel("check --no-config" + rules + " -", c["text"].get<std::string>(), "LC_MESSAGES=ja_JP.UTF-8");
    for (const json& f : c["findings"]) {
      EXPECT_NE(japanese.out.find(f["message_ja"].get<std::string>()), std::string::npos) << japanese.out;
    }
  }
}

// quornel guess says a byte order mark in words where the front ends name
// the codec that drops it.
TEST_F(FrontEnds, Guess) {
  const json cases = Cases();  // kept: a temporary would end before the loop
  for (const json& c : cases["guess"]) {
    const CliResult r = Quornel("guess", Bytes(c["bytes"]));
    const std::string said = c.value("command_line_says", c["command_line"].get<std::string>());
    EXPECT_EQ(r.out, "(standard input): " + said + "\n") << r.err;
  }
}

}  // namespace
}  // namespace quornel::testing
