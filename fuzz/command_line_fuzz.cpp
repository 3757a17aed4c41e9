// quornel's command line on arbitrary words. Reading the command line and
// running it are one step (Main), so Main is run with a plug-in path that
// cannot load: every command stops once its line is read, before it would
// filter, serve (lsp), read standard input or write a file (check --fix). Main must not let an
// exception out, exits 0, 1 or 2, and says why on standard error whenever
// it does not exit 0. The encoding names the line may give are resolved on
// their own as well: a name stands for the same encoding whichever the
// direction and however its ASCII letters are cased, and the encoding it
// stands for can be read (or written) by the host's codec.
//
// Input: the words of the command line, separated by zero bytes (at most
// 16 words of 512 bytes; longer ones are cut).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "engine/codec/encoding_names.h"
#include "engine/codec/text_codec.h"
#include "fuzz/check.h"
#include "platform/winapi.h"

namespace qh = quornel::engine;

namespace {

using quornel::fuzz::Check;

bool SameNamed(const std::optional<qh::NamedEncoding>& a, const std::optional<qh::NamedEncoding>& b) {
  return a.has_value() == b.has_value() &&
         (!a || (a->encoding == b->encoding && a->codePage == b->codePage));
}

void CheckEncodingName(const std::string& name) {
  std::optional<qh::NamedEncoding> named[2];
  for (const qh::Direction direction : {qh::Direction::kInput, qh::Direction::kOutput}) {
    const bool input = direction == qh::Direction::kInput;
    std::string error;
    const auto found = qh::ResolveEncodingName(name, direction, error);
    named[input ? 0 : 1] = found;
    if (!found) {
      Check(!error.empty(), "an encoding name refused without a message");
      continue;
    }
    if (found->encoding != qh::Encoding::CodePage) {
      Check(found->codePage == 0, "a built-in encoding comes with a code page");
      continue;
    }
    Check(found->codePage > 3 && found->codePage != 65001 && found->codePage != 1200 &&
              found->codePage != 1201,
          "a code page stands for a system code page or one the host reads itself");
    // The codec takes it: the empty text converts.
    std::string message;
    if (input) {
      qh::Decoder decoder(found->encoding, found->codePage);
      std::u16string units;
      Check(decoder.Feed({}, units, message) && decoder.Finish(units, message) && units.empty(),
            "an accepted input encoding cannot be read");
    } else {
      qh::Encoder encoder(found->encoding, found->codePage);
      std::string bytes;
      Check(encoder.Encode({}, bytes, message) && encoder.Finish(bytes, message),
            "an accepted output encoding cannot be written");
    }
  }
  if (named[0] && named[1]) {
    Check(SameNamed(named[0], named[1]), "a name stands for one encoding to read and another to write");
  }
  std::string upper = name;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper != name) {
    std::string error;
    Check(SameNamed(qh::ResolveEncodingName(upper, qh::Direction::kInput, error), named[0]),
          "an encoding name resolves differently in capitals");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Nothing to load: commands end before they run. The table directory and
  // the ANSI code page are fixed, and the code page is read now, before
  // Main sets QUORNEL_ACP from a --codepage of some input.
  setenv("QUORNEL_PLUGIN", "/nonexistent/quornel-fuzz/Quornel.so", 1);
  setenv("QUORNEL_MIME_DATABASE", QUORNEL_FUZZ_MIME_DATABASE, 1);
  setenv("XDG_CONFIG_HOME", "/nonexistent/quornel-fuzz", 1);
  setenv("QUORNEL_ACP", "932", 1);
  unsetenv("QUORNEL_PIECE_UNITS");
  (void)quornel::platform::GetACP();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; size > 0 && i <= size && words.size() < 16; ++i) {
    if (i == size || data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else if (word.size() < 512) {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  // A plug-in named on the line would be loaded and run.
  for (const std::string& w : words) {
    if (w == "--plugin" || w.starts_with("--plugin=")) return 0;
  }

  // The first name given ("--input-encoding NAME" or "--input-encoding=NAME"),
  // if no longer than a charset name can be: a look-up reads the whole
  // database, and Main meets the others too.
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::optional<std::string> name;
    for (const char* option : {"--input-encoding", "--output-encoding", "--name-encoding"}) {
      if (words[i] == option && i + 1 < words.size()) name = words[i + 1];
      if (words[i].starts_with(std::string(option) + "=")) name = words[i].substr(std::strlen(option) + 1);
    }
    if (name) {
      if (name->size() <= 64) CheckEncodingName(*name);
      break;
    }
  }

  std::ostringstream out, err;
  int status = -1;
  try {
    status = quornel::cli::Main(words, out, err);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception out of Main: %s\n", e.what());
    Check(false, "Main let an exception out");
  }
  Check(status == 0 || status == 1 || status == 2, "an exit status other than 0, 1 or 2");
  const std::string said = err.str();
  if (status == 0) {
    Check(said.empty() && !out.str().empty(), "a successful command printed nothing, or an error");
  } else {
    Check(said.starts_with("quornel: ") || said.starts_with("usage: "), "a failure without a message");
  }
  return 0;
}
