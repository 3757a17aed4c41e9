// `quornel check`: reports, without changing anything, every place in the
// given files where a rule finds text that will break, one finding a line
// (or as JSON, GitHub annotations or SARIF), with a count per file on
// standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/check/check_report.h"
#include "engine/codec/text_codec.h"
#include "engine/filters/plugin_host.h"

namespace quornel::cli {

using engine::CheckFormat;
using engine::Encoding;
using engine::PluginHost;

struct CheckOptions {
  std::vector<std::string> rules;      // none: DefaultCheckRules()
  std::vector<std::string> paths;      // none: the current folder; "-": standard input
  std::optional<std::string> stdinName;  // the name standard input goes by in findings
  CheckFormat format = CheckFormat::Text;
  bool guessInput = true;              // each file's encoding guessed (--input-encoding auto)
  Encoding input = Encoding::Utf8;     // otherwise this one
  std::uint32_t inputCodePage = 0;     // for Encoding::CodePage
  std::uint32_t codePage = 932;        // the ANSI code page, for ansi and for Encoding::Ansi
  bool codePageChosen = false;         // codePage came from the command line, over any configuration's
  unsigned workers = 0;                // 0: one per processor
  bool fix = false;                    // --fix: write each proposal into its file
  bool diff = false;                   // --diff: print what --fix would change (with it, what it changed), as a unified diff
  std::optional<std::string> config;   // --config FILE: this configuration, none searched for
  bool noConfig = false;               // --no-config: no configuration file at all
};

// Exit status: 0 when nothing was found, 1 when something was, 2 on an
// error (an unknown rule, a missing file, input that does not decode).
int Check(PluginHost& plugin, const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quornel::cli
