#include "cli/repair.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/check_fix.h"
#include "cli/guess_input.h"
#include "cli/i18n.h"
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

std::string Shown(const std::string& file) { return file == "-" ? _("(standard input)") : file; }

// One input as read, and as repaired.
struct Repairing {
  bool archive = false;  // a ZIP archive: its entries' names were repaired
  std::vector<engine::repair::ZipNameChange> names;
  std::string bytes;
  std::size_t prefix = 0;  // a byte order mark, kept
  Encoding encoding = Encoding::Utf8;
  std::uint32_t codePage = 0;
  // UTF-8 is repaired a line at a time (`lines`, nothing else decoded),
  // other encodings as a whole (`text`, `repaired`).
  bool byLines = false;
  std::vector<engine::repair::RepairedLine> lines;
  std::vector<std::string> linesWritten;  // each of `lines` repaired, in UTF-8
  std::u16string text;
  engine::repair::Repaired repaired;
  std::string written;  // the bytes to write, unless by lines
  // What to write, in order: stretches of `bytes` and of `linesWritten`.
  [[nodiscard]] std::vector<std::string_view> Pieces() const {
    if (!byLines) return {written};
    std::vector<std::string_view> pieces;
    const std::string_view all = bytes;
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      pieces.push_back(all.substr(at, lines[i].start - at));
      pieces.push_back(linesWritten[i]);
      at = lines[i].end;
    }
    pieces.push_back(all.substr(at));
    return pieces;
  }
  template <class Each>
  void ForEachChange(Each each) const {
    if (!byLines) {
      for (const engine::repair::Change& change : repaired.changes) each(change);
      return;
    }
    for (const engine::repair::RepairedLine& line : lines) {
      for (const engine::repair::Change& change : line.repaired.changes) each(change);
    }
  }
  [[nodiscard]] std::size_t ChangeCount() const {
    std::size_t count = 0;
    ForEachChange([&count](const engine::repair::Change&) { ++count; });
    return count;
  }
  // `written` made from the pieces, for what needs the whole.
  void Join() {
    if (!byLines) return;
    written.clear();
    for (const std::string_view piece : Pieces()) written += piece;
  }
};

// RepairUtf8 of a large text in two halves at once, cut after a line
// break. Each line is repaired on its own, with the damage the whole text
// shows known: a half that lacks some the other shows is repaired again
// with it, so that the result is the whole text's.
std::optional<std::vector<engine::repair::RepairedLine>> RepairUtf8Halves(
    std::string_view text, const engine::repair::RepairOptions& options) {
  constexpr std::size_t kHalvesFrom = 1 << 20;
  std::size_t cut = text.size() / 2;
  while (cut < text.size() && text[cut] != '\n' && text[cut] != '\r') ++cut;
  if (text.size() < kHalvesFrom || cut >= text.size()) {
    auto whole = engine::repair::RepairUtf8(text, options);
    if (!whole) return std::nullopt;
    return std::move(whole->lines);
  }
  ++cut;
  const std::string_view halves[2] = {text.substr(0, cut), text.substr(cut)};
  std::optional<engine::repair::Utf8Repaired> repaired[2];
  {
    std::thread other([&] { repaired[1] = engine::repair::RepairUtf8(halves[1], options); });
    repaired[0] = engine::repair::RepairUtf8(halves[0], options);
    other.join();
  }
  if (!repaired[0] || !repaired[1]) return std::nullopt;
  engine::repair::Damage damage = repaired[0]->damage;
  damage += repaired[1]->damage;
  for (int h = 0; h < 2; ++h) {
    if (repaired[h]->damage.Known() != damage.Known()) {
      repaired[h] = engine::repair::RepairUtf8(halves[h], options, &damage);
      if (!repaired[h]) return std::nullopt;
    }
  }
  std::vector<engine::repair::RepairedLine> lines = std::move(repaired[0]->lines);
  for (engine::repair::RepairedLine& line : repaired[1]->lines) {
    line.start += cut;
    line.end += cut;
    lines.push_back(std::move(line));
  }
  return lines;
}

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
  engine::repair::RepairOptions repairOptions;
  repairOptions.minConfidence = options.minConfidence;
  if (r.encoding == Encoding::Utf8) {
    // Only the lines where a wrong reading may have been are read.
    if (auto lines = RepairUtf8Halves(bytes.substr(r.prefix), repairOptions)) {
      r.byLines = true;
      r.lines = std::move(*lines);
      for (engine::repair::RepairedLine& line : r.lines) {
        line.start += r.prefix;
        line.end += r.prefix;
        r.linesWritten.push_back(platform::Utf8Lenient(line.repaired.text));
      }
      return true;
    }
  }
  if (!decoder.Feed(input, r.text, error) || !decoder.Finish(r.text, error)) {
    error = Shown(file) + ": " + error;
    return false;
  }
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
void ExplainChange(const std::string& file, std::size_t line, std::size_t column,
                   const engine::repair::Change& change, std::ostream& out) {
  out << Shown(file) << ":" << line << ":" << column << "\t" << Visible(change.before) << "\t"
      << Visible(change.after) << "\t" << change.chain << "\t" << (change.Sure() ? "sure" : "uncertain") << "\t"
      << static_cast<int>(std::floor(change.confidence * 100)) << "%\n";
}

// Counts the LFs of text[from, at) into `line`, with `lineStart` just after
// the last of them; `from` ends at `at`.
void Locate(std::u16string_view text, std::size_t& from, std::size_t at, std::size_t& line, std::size_t& lineStart) {
  for (; from < at; ++from) {
    if (text[from] == u'\n') {
      ++line;
      lineStart = from + 1;
    }
  }
}
// The column of `at` (code points from 1) on the line that starts at
// `lineStart`.
std::size_t ColumnOf(std::u16string_view text, std::size_t lineStart, std::size_t at) {
  std::size_t column = 1;
  for (std::size_t i = lineStart; i < at; ++i) column += platform::IsLowSurrogate(text[i]) ? 0 : 1;
  return column;
}

void Explain(const std::string& file, const Repairing& r, std::ostream& out) {
  std::size_t line = 1;
  if (r.byLines) {
    // The repaired lines hold no LF; those before each are counted in the
    // bytes, which hold a CR or LF only as a line break.
    const std::string_view bytes = r.bytes;
    std::size_t counted = 0;
    for (const engine::repair::RepairedLine& repaired : r.lines) {
      line += static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(counted),
                                                  bytes.begin() + static_cast<std::ptrdiff_t>(repaired.start), '\n'));
      counted = repaired.start;
      for (const engine::repair::Change& change : repaired.repaired.changes) {
        ExplainChange(file, line, ColumnOf(repaired.text, 0, change.start), change, out);
      }
    }
    return;
  }
  std::size_t lineStart = 0;
  std::size_t at = 0;
  for (const engine::repair::Change& change : r.repaired.changes) {
    Locate(r.text, at, change.start, line, lineStart);
    ExplainChange(file, line, ColumnOf(r.text, lineStart, change.start), change, out);
  }
}

}  // namespace

int Repair(const RepairOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.push_back("-");
  bool failed = false;
  bool found = false;
  // What goes to standard output or -o, every input in turn (the inputs are
  // kept until then, as the pieces are theirs).
  std::vector<std::unique_ptr<Repairing>> kept;
  std::vector<std::string_view> all;
  for (const std::string& file : files) {
    if (options.inPlace && file == "-") {
      err << "quornel: repair: " << _("--in-place needs files, not standard input") << "\n";
      failed = true;
      continue;
    }
    kept.push_back(std::make_unique<Repairing>());
    Repairing& r = *kept.back();
    std::string error;
    if (!ReadAndRepair(file, options, r, err, error)) {
      err << "quornel: " << error << "\n";
      failed = true;
      continue;
    }
    if (r.archive && !options.inPlace && !options.check && !options.diff && !(options.explain && !options.output) &&
        files.size() > 1) {
      err << "quornel: repair: "
          << Format(_("{0}: a ZIP archive is repaired on its own (one FILE with -o, or -i)"), Shown(file)) << "\n";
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
      if (!(options.explain && !options.output)) all.push_back(r.written);
      continue;
    }
    const std::size_t changes = r.ChangeCount();
    found = found || changes != 0;
    std::size_t guesses = 0;
    r.ForEachChange([&](const engine::repair::Change& change) { guesses += change.Sure() ? 0 : 1; });
    if (guesses != 0 && !options.explain && !options.diff && !options.check) {
      // A repair where bytes were lost is a guess, and is not passed off
      // as certain.
      err << "quornel: "
          << Format(ngettext("{0}: {1} of {2} repairs are guesses (--explain lists them)",
                             "{0}: {1} of {2} repairs are guesses (--explain lists them)", guesses),
                    Shown(file), guesses, changes)
          << "\n";
    }
    if (options.explain) Explain(file, r, out);
    if (options.diff || (options.inPlace && changes != 0)) r.Join();
    if (options.diff) {
      out << UnifiedDiff(file == "-" ? "-" : file, r.bytes, r.written, Encoding::Utf8);
      continue;
    }
    if (options.check) continue;
    if (options.inPlace) {
      if (changes == 0) continue;
      bool refused = false;
      if (!ReplaceIfUnchanged(file, r.bytes, r.written, error, refused)) {
        err << "quornel: " << file << ": " << error << "\n";
        failed = true;
      }
      continue;
    }
    if (options.explain && !options.output) continue;
    for (const std::string_view piece : r.Pieces()) all.push_back(piece);
  }
  if (!options.inPlace && !options.check && !options.diff && (options.output || !options.explain)) {
    std::string error;
    if (failed && options.output) {
      err << "quornel: " << Format(_("{0} was not written"), *options.output) << "\n";
      return 2;
    }
    std::unique_ptr<Output> output = options.output ? FileOutput(*options.output, error) : StandardOutput();
    bool written = output != nullptr;
    for (std::size_t i = 0; written && i < all.size(); ++i) written = all[i].empty() || output->Write(all[i], error);
    if (!written || !output->Commit(error)) {
      err << "quornel: " << error << "\n";
      return 2;
    }
  }
  if (failed) return 2;
  return options.check && found ? 1 : 0;
}

}  // namespace quornel::cli
