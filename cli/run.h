// `quornel run`: files or standard input through one filter or several in
// turn, a piece at a time, to standard output, a file, or back over each
// input.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/codec/text_codec.h"
#include "engine/codec/text_convert.h"
#include "engine/filters/plugin_host.h"
#include "engine/text/messages.h"

namespace quornel::cli {

using engine::Encoding;
using engine::PluginHost;

struct RunOptions {
  int filter = 0;
  std::vector<int> thenFilters;       // applied after `filter`, in order
  // What to do with a character the output encoding lacks: best fit (what
  // Windows writes), its look-alike, the default character, or fail.
  engine::EncodeErrors errors = engine::EncodeErrors::kBestFit;
  engine::Language language = engine::Language::English;  // of the characters' names on standard error
  std::vector<std::string> files;     // none: standard input; "-" is standard input too
  std::optional<std::string> output;  // -o FILE
  bool inPlace = false;
  Encoding input = Encoding::Utf8;
  // --input-encoding auto: each input is read in the encoding guessed on it
  // (encoding_guess.h), the whole of a regular file, the first
  // `guessBytes` of a pipe or a terminal.
  bool guessInput = false;
  std::size_t guessBytes = 1 << 16;
  Encoding output_encoding = Encoding::Utf8;
  std::uint32_t inputCodePage = 0;    // for Encoding::CodePage
  std::uint32_t outputCodePage = 0;
  std::uint32_t ansiCodePage = 932;
  std::size_t pieceUnits = 1 << 16;   // what goes to the plug-in in one call (about)
  std::size_t longLineUnits = 1 << 16;  // a line longer is cut where no filter looks across
  bool progress = false;              // show progress on standard error
};

// Whether a filter of the run is 9, whose dialog asks on the terminal.
[[nodiscard]] bool AsksTheUser(const RunOptions& options);

// Exit status: 0 on success, 1 when an input, the plug-in or an output
// failed (with a message on `err`).
int Run(PluginHost& plugin, const RunOptions& options, std::ostream& err);

}  // namespace quornel::cli
