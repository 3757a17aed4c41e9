// `quornel repair`: text that was read in the wrong encoding, repaired
// (engine/repair), from files or standard input to standard output, a
// file, or back over each file; or only told (--explain, --diff, --check).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/codec/text_codec.h"
#include "engine/repair/mojibake_repair.h"

namespace quornel::cli {

struct RepairOptions {
  std::vector<std::string> files;     // none: standard input; "-" is standard input too
  std::optional<std::string> output;  // -o FILE
  bool inPlace = false;
  bool explain = false;  // a line per repaired stretch on standard output
  bool diff = false;     // a unified diff instead of the text
  bool check = false;    // nothing written; exit status 1 when something would be repaired
  engine::Encoding input = engine::Encoding::Utf8;
  std::uint32_t inputCodePage = 0;  // for Encoding::CodePage
  bool guessInput = false;          // --input-encoding auto
  std::uint32_t ansiCodePage = 932;
  double minConfidence = engine::repair::RepairOptions().minConfidence;
};

// Exit status: 0 done, 1 with --check when a repair would be made, 2 when
// an input or an output failed (with a message on `err`).
int Repair(const RepairOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quornel::cli
