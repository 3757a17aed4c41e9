#include "cli/repair.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "cli/check_fix.h"
#include "cli/guess_input.h"
#include "cli/output.h"
#include "cli/whole_files.h"
#include "engine/repair/mojibake_repair.h"
#include "engine/repair/name_reading.h"
#include "engine/repair/readings.h"
#include "engine/repair/zip_names.h"
#include "platform/files.h"
#include "platform/unicode_text.h"

namespace quornel::cli {

using engine::Decoder;
using engine::Encoder;
using engine::Encoding;

namespace {

std::string Shown(const std::string& file) { return file == "-" ? "(standard input)" : file; }

// One input as read, and as repaired.
struct Repairing {
  bool archive = false;  // a ZIP archive: its entries' names were repaired
  std::vector<engine::repair::ZipNameChange> names;
  std::string bytes;
  std::size_t prefix = 0;  // a byte order mark, kept
  Encoding encoding = Encoding::Utf8;
  std::uint32_t codePage = 0;
  std::u16string text;
  engine::repair::Repaired repaired;
  std::string written;  // the bytes to write
};

bool ReadAndRepair(const std::string& file, const RepairOptions& options, Repairing& r, std::ostream& err,
                   std::string& error) {
  if (!(file == "-" ? ReadStandardInput(r.bytes, error) : platform::ReadWholeFile(file, r.bytes, error))) {
    return false;
  }
  if (engine::repair::LooksLikeZip(r.bytes)) {
    // An archive: the names of its entries, each read as its bytes say;
    // the entries' data is copied as it is.
    r.archive = true;
    const engine::repair::NameReader read = [](std::string_view raw) { return engine::repair::ReadStoredName(raw); };
    if (!engine::repair::RepairZipNames(r.bytes, read, r.written, r.names, error)) {
      error = Shown(file) + ": " + error;
      return false;
    }
    return true;
  }
  r.encoding = options.input;
  r.codePage = options.input == Encoding::CodePage ? options.inputCodePage : options.ansiCodePage;
  if (options.guessInput) {
    const GuessedReading guessed = GuessReading(r.bytes, true, options.ansiCodePage);
    if (!guessed.note.empty()) err << "quornel: " << Shown(file) << ": " << guessed.note << "\n";
    r.encoding = guessed.encoding;
    r.codePage = guessed.codePage;
  }
  const std::string_view bytes = r.bytes;
  r.prefix = MarkLength(r.encoding, bytes);
  Decoder decoder(r.encoding, r.codePage, true);
  // UTF-16 follows its mark itself; UTF-8's is left out of the text.
  const std::string_view input = r.encoding == Encoding::Utf8 ? bytes.substr(r.prefix) : bytes;
  if (!decoder.Feed(input, r.text, error) || !decoder.Finish(r.text, error)) {
    error = Shown(file) + ": " + error;
    return false;
  }
  engine::repair::RepairOptions repairOptions;
  repairOptions.minConfidence = options.minConfidence;
  r.repaired = engine::repair::RepairText(r.text, repairOptions);
  // Written back in the encoding read when that is a form of Unicode (with
  // its byte order mark), otherwise in UTF-8: the repair makes characters
  // a code page may lack.
  const bool unicode = r.encoding == Encoding::Utf8 || r.encoding == Encoding::Utf16 ||
                       r.encoding == Encoding::Utf16LE || r.encoding == Encoding::Utf16BE;
  Encoding writeAs = unicode ? r.encoding : Encoding::Utf8;
  if (writeAs == Encoding::Utf16) {
    writeAs = r.prefix == 2 && bytes[0] == '\xFE' ? Encoding::Utf16BE : Encoding::Utf16LE;
  }
  r.written = unicode ? std::string(bytes.substr(0, r.prefix)) : std::string();
  Encoder encoder(writeAs, 0);
  if (!encoder.Encode(r.repaired.text, r.written, error) || !encoder.Finish(r.written, error)) {
    error = Shown(file) + ": " + error;
    return false;
  }
  return true;
}

// A stretch as it is shown: controls (the C1 controls a Latin-1 reading
// makes, which show as nothing) as <U+0081>.
std::string Visible(std::u16string_view text) {
  std::u16string shown;
  for (const char16_t c : text) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(c));
      for (const char* p = name; *p != '\0'; ++p) shown.push_back(static_cast<char16_t>(*p));
    } else {
      shown.push_back(c);
    }
  }
  return platform::Utf8Lenient(shown);
}

// An archive's renamed entries: FILE, the name as readers that take it for
// CP437 show it, the name now, and how it was read, a tab apart.
void ExplainArchive(const std::string& file, const Repairing& r, std::ostream& out) {
  const engine::repair::ReadingTable& cp437 = engine::repair::ReadingTable::Of(engine::repair::Reading::kCp437);
  for (const engine::repair::ZipNameChange& change : r.names) {
    out << Shown(file) << "\t" << Visible(cp437.Read(change.before)) << "\t" << change.after << "\t" << change.how
        << "\n";
  }
}

// FILE:LINE:COLUMN (characters, from 1), the stretch before and after,
// the chain that explains it, and how sure the repair is, a tab apart.
void Explain(const std::string& file, const Repairing& r, std::ostream& out) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  std::size_t at = 0;
  for (const engine::repair::Change& change : r.repaired.changes) {
    for (; at < change.start; ++at) {
      if (r.text[at] == u'\n') {
        ++line;
        lineStart = at + 1;
      }
    }
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < change.start; ++i) {
      if (r.text[i] < 0xDC00 || r.text[i] >= 0xE000) ++column;
    }
    out << Shown(file) << ":" << line << ":" << column << "\t" << Visible(change.before) << "\t"
        << Visible(change.after) << "\t" << change.chain << "\t" << (change.Sure() ? "sure" : "uncertain") << "\t"
        << static_cast<int>(std::floor(change.confidence * 100)) << "%\n";
  }
}

}  // namespace

int Repair(const RepairOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.push_back("-");
  bool failed = false;
  bool found = false;
  std::string all;  // what goes to standard output or -o, every input in turn
  for (const std::string& file : files) {
    if (options.inPlace && file == "-") {
      err << "quornel: repair: --in-place needs files, not standard input\n";
      failed = true;
      continue;
    }
    Repairing r;
    std::string error;
    if (!ReadAndRepair(file, options, r, err, error)) {
      err << "quornel: " << error << "\n";
      failed = true;
      continue;
    }
    if (r.archive && !options.inPlace && !options.check && !options.diff && !(options.explain && !options.output) &&
        files.size() > 1) {
      err << "quornel: repair: " << Shown(file) << ": a ZIP archive is repaired on its own (one FILE with -o, or -i)\n";
      failed = true;
      continue;
    }
    if (r.archive) {
      found = found || !r.names.empty();
      if (options.explain || options.diff) ExplainArchive(file, r, out);
      if (options.check || options.diff) continue;
      if (options.inPlace) {
        bool refused = false;
        if (!r.names.empty() && !ReplaceIfUnchanged(file, r.bytes, r.written, error, refused)) {
          err << "quornel: " << file << ": " << error << "\n";
          failed = true;
        }
        continue;
      }
      if (!(options.explain && !options.output)) all += r.written;
      continue;
    }
    found = found || !r.repaired.changes.empty();
    std::size_t guesses = 0;
    for (const engine::repair::Change& change : r.repaired.changes) guesses += change.Sure() ? 0 : 1;
    if (guesses != 0 && !options.explain && !options.diff && !options.check) {
      // A repair where bytes were lost is a guess, and is not passed off
      // as certain.
      err << "quornel: " << Shown(file) << ": " << guesses << " of " << r.repaired.changes.size()
          << " repairs are guesses (--explain lists them)\n";
    }
    if (options.explain) Explain(file, r, out);
    if (options.diff) {
      out << UnifiedDiff(file == "-" ? "-" : file, r.bytes, r.written, Encoding::Utf8);
      continue;
    }
    if (options.check) continue;
    if (options.inPlace) {
      if (r.repaired.changes.empty()) continue;
      bool refused = false;
      if (!ReplaceIfUnchanged(file, r.bytes, r.written, error, refused)) {
        err << "quornel: " << file << ": " << error << "\n";
        failed = true;
      }
      continue;
    }
    if (options.explain && !options.output) continue;
    all += r.written;
  }
  if (!options.inPlace && !options.check && !options.diff && (options.output || !options.explain)) {
    std::string error;
    if (failed && options.output) {
      err << "quornel: " << *options.output << " was not written\n";
      return 2;
    }
    std::unique_ptr<Output> output = options.output ? FileOutput(*options.output, error) : StandardOutput();
    if (!output || !output->Write(all, error) || !output->Commit(error)) {
      err << "quornel: " << error << "\n";
      return 2;
    }
  }
  if (failed) return 2;
  return options.check && found ? 1 : 0;
}

}  // namespace quornel::cli
