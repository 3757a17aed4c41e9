#include "cli/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/check_files.h"
#include "cli/check_fix.h"
#include "cli/guess_input.h"
#include "cli/display.h"
#include "cli/i18n.h"
#include "cli/output.h"
#include "cli/system.h"
#include "cli/whole_files.h"
#include "engine/check/check_config.h"
#include "engine/codec/encoding_names.h"
#include "engine/check/check_rules.h"
#include "engine/check/rules_cache.h"
#include "engine/guess/encoding_guess.h"
#include "platform/files.h"

namespace quornel::cli {

using namespace engine;

namespace {

// Windows' C runtime has no sockets among its descriptors.
bool IsSocket([[maybe_unused]] const struct stat& info) {
#ifdef S_ISSOCK
  return S_ISSOCK(info.st_mode);
#else
  return false;
#endif
}

// What check reads when no path is given: standard input when it is a
// pipe or a file (`cat notes.md | quornel check`, `quornel check < f`), as
// ripgrep does; the current folder when it is a terminal or /dev/null, as
// it is under most CI runners.
std::vector<std::string> DefaultCheckPaths() {
  struct stat info {};
  const bool given = ::fstat(STDIN_FILENO, &info) == 0 &&
                     (S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode) || IsSocket(info));
  if (given) return {"-"};
  return {"."};
}

namespace fs = std::filesystem;

// The head of a file read first: what the guess reads at most.
constexpr std::size_t kGuessBytes = 64 * 1024;
// A file is decoded and scanned in pieces of about this many bytes.
constexpr std::size_t kScanPieceBytes = 256 * 1024;

// The rules a file is checked with and their code page. They come from one
// cache, built before the files are read (building asks the plug-in, which
// takes one thread at a time), so files alike share them.
struct RuleSet {
  std::shared_ptr<const CheckRules> rules;
  std::uint32_t codePage = 932;
};

struct FileResult {
  std::string name;
  std::vector<LocatedFinding> findings;
  std::string error;     // empty: checked
  std::string note;      // a guess too close to call, said on standard error
  bool binary = false;   // skipped
  std::uint32_t codePage = 932;  // of the rules it was checked with
  std::uint32_t readCodePage = 0;  // of the encoding it was read in
  // --fix and --diff: the file as read and as fixed.
  std::string bytes;
  FixResult fix;
  std::vector<LocatedFinding> unfixed;  // every finding, should the file not be written
  bool standardInput = false;
  Encoding encoding = Encoding::Utf8;
};

FileResult CheckOne(const std::string& path, const RuleSet& ruleSet, const CheckOptions& options) {
  const CheckRules& rules = *ruleSet.rules;
  FileResult result;
  result.codePage = ruleSet.codePage;
  result.name = path == "-" ? options.stdinName.value_or("-") : path;
  result.standardInput = path == "-";
  std::string bytes;
  std::string error;
  // Only the findings wanted from a file: its head is read first (it tells
  // text from binary and decides the encoding), the rest a piece at a time
  // as it is scanned, so a file of any size takes little memory.
  const bool stream = !options.fix && !options.diff && path != "-";
  struct Closer {
    int fd = -1;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } file;
  const auto readFailed = [&] {
    result.error = Format(_("cannot read {0}: {1}"), path, std::strerror(errno));
    return result;
  };
  bool whole = true;  // bytes holds the whole input
  if (stream) {
    file.fd = OpenToRead(path);
    if (file.fd < 0) {
      result.error = Format(_("cannot open {0}: {1}"), path, std::strerror(errno));
      return result;
    }
    bytes.resize(kGuessBytes + 1);
    std::size_t have = 0;
    while (have < bytes.size()) {
      const ssize_t n = ::read(file.fd, bytes.data() + have, bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return readFailed();
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
    whole = have < bytes.size();
    bytes.resize(have);
  } else if (!(path == "-" ? ReadStandardInput(bytes, error) : platform::ReadWholeFile(path, bytes, error))) {
    result.error = error;
    return result;
  }
  if (LooksBinary(bytes)) {
    result.binary = true;
    return result;
  }
  Encoding encoding = options.input;
  std::uint32_t codePage = options.input == Encoding::CodePage ? options.inputCodePage : options.codePage;
  if (options.guessInput) {
    const GuessedReading guessed = GuessReading(bytes, whole, options.codePage);
    if (!guessed.note.empty()) result.note = result.name + ": " + guessed.note;
    encoding = guessed.encoding;
    codePage = guessed.codePage;
  }
  std::string_view input = bytes;
  const std::size_t prefix = MarkLength(encoding, input);
  if (encoding == Encoding::Utf8) input.remove_prefix(prefix);
  Decoder decoder(encoding, codePage);
  if (!options.fix && !options.diff) {
    // Only the findings are wanted: the text is decoded and scanned a
    // piece at a time, what is still to be read read as it goes.
    PieceScanner scanner(rules, decoder, result.findings);
    bool scanned = scanner.Feed(input, error);
    std::string piece(whole ? 0 : kScanPieceBytes, '\0');
    for (bool end = whole; scanned && !end;) {
      const ssize_t n = ::read(file.fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.findings.clear();
        return readFailed();
      }
      end = n == 0;
      if (!end) scanned = scanner.Feed(std::string_view(piece.data(), static_cast<std::size_t>(n)), error);
    }
    if (!scanned || !scanner.Finish(error)) {
      result.findings.clear();
      result.error = result.name + ": " + error;
    }
    return result;
  }
  std::u16string text;
  // The text in one buffer (on large pages, when it is large): no decoder
  // writes more units than the input has bytes.
  text.reserve(input.size() + 1);
  platform::PreferLargePages(text.data(), (input.size() + 1) * sizeof(char16_t));
  if (!decoder.Feed(input, text, error) || !decoder.Finish(text, error)) {
    result.error = result.name + ": " + error;
    return result;
  }
  std::vector<CheckFinding> findings;
  rules.Scan(text, findings);
  result.findings = Locate(text, findings, rules.Names());
  if ((options.fix || options.diff) && !findings.empty()) {
    result.encoding = encoding;
    result.readCodePage = codePage;
    result.fix = FixFile(bytes, prefix, encoding, codePage, text, findings, rules.Names());
    // What stays once the file is written: the findings no fix took, placed
    // again among themselves.
    if (options.fix && result.fix.fixed != 0) {
      std::vector<CheckFinding> left;
      for (const std::size_t i : result.fix.left) left.push_back(findings[i]);
      result.unfixed = std::move(result.findings);
      result.findings = Locate(text, left, rules.Names());
    }
    result.bytes = std::move(bytes);
  }
  return result;
}

}  // namespace

namespace {

// The configuration of each file: the one given, none, or the nearest
// .quornel.toml above it, read once per folder.
class Configurations {
 public:
  explicit Configurations(const CheckOptions& options) : options_(options) {}

  // False with a message when --config does not load.
  bool Start(std::string& error) {
    if (!options_.config) return true;
    given_ = std::make_shared<CheckConfig>();
    return LoadCheckConfig(*options_.config, *given_, error);
  }

  // The configuration that applies to `path` (a file, or a folder met in
  // a walk: the one of the folder it is in); null with `error` set when
  // the one found does not parse (each such file said once).
  std::shared_ptr<const CheckConfig> For(const std::string& path, std::string& error) {
    if (options_.noConfig) return none_;
    if (given_) return given_;
    // Looked up by the folder as written first: the files of one folder
    // cost a string and a hash, not a trip through the file system.
    const std::string& name = path == "-" ? options_.stdinName.value_or("-") : path;
    const std::size_t slash = name.rfind('/');
    std::string written = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    if (const auto known = byWritten_.find(written); known != byWritten_.end()) {
      if (!known->second) error = failures_[written];
      return known->second;
    }
    std::error_code ec;
    const std::shared_ptr<const CheckConfig> found =
        finder_.InFolder(fs::absolute(PathOf(written), ec).lexically_normal(), error);
    if (!found) failures_[written] = error;
    byWritten_.emplace(std::move(written), found);
    return found;
  }

 private:
  const CheckOptions& options_;
  std::shared_ptr<CheckConfig> given_;
  std::shared_ptr<const CheckConfig> none_ = std::make_shared<CheckConfig>();
  CheckConfigFinder finder_;
  std::unordered_map<std::string, std::shared_ptr<const CheckConfig>> byWritten_;
  std::unordered_map<std::string, std::string> failures_;
};

std::string EncodingName(Encoding encoding, std::uint32_t codePage) {
  switch (encoding) {
    case Encoding::Utf8:
      return "UTF-8";
    case Encoding::Utf16:
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
      return "UTF-16";
    default:
      return Format(_("code page {0}"), codePage);
  }
}

void ReportFix(FileResult& r, const std::string& shown, const CheckOptions& options, std::ostream& out,
               std::ostream& err, std::size_t& failed) {
  const FixResult& fix = r.fix;
  if (!fix.error.empty()) {
    err << "quornel: " << Format(_("{0}: not fixed: {1}"), shown, fix.error) << "\n";
    return;
  }
  if (fix.fixed == 0 && fix.noProposal == 0 && fix.notCarried == 0) return;
  const bool utf16 =
      r.encoding == Encoding::Utf16 || r.encoding == Encoding::Utf16LE || r.encoding == Encoding::Utf16BE;
  if (options.diff && utf16 && fix.fixed != 0) {
    // The diff shows every other file's lines in the file's own bytes, which
    // git apply takes; a UTF-16 file's it shows in UTF-8 to be read.
    err << "quornel: "
        << Format(options.fix ? _("{0}: the diff shows this UTF-16 file in UTF-8, which git apply cannot apply to it")
                              : _("{0}: the diff shows this UTF-16 file in UTF-8, which git apply cannot apply to it "
                                  "(--fix writes the fixes)"),
                  shown)
        << "\n";
  }
  if (options.diff && !options.fix) {
    out << UnifiedDiff(shown, r.bytes, fix.bytes, r.encoding);
  } else if (fix.fixed != 0) {
    std::string error;
    bool refused = r.standardInput;
    if (r.standardInput) error = _("standard input cannot be fixed in place (--diff shows the fixes)");
    if (r.standardInput || !ReplaceIfUnchanged(r.name, r.bytes, fix.bytes, error, refused)) {
      // The file keeps its text and every finding in it.
      err << "quornel: " << shown << ": " << error << "\n";
      r.findings = std::move(r.unfixed);
      if (!refused) ++failed;
      return;
    }
    // --fix --diff: what was written.
    if (options.diff) out << UnifiedDiff(shown, r.bytes, fix.bytes, r.encoding);
  }
  err << Format(options.fix ? ngettext("{0}: fixed {1} place", "{0}: fixed {1} places", fix.fixed)
                            : ngettext("{0}: would fix {1} place", "{0}: would fix {1} places", fix.fixed),
                shown, fix.fixed);
  if (fix.noProposal != 0) {
    err << Format(ngettext("; {0} without a proposal", "; {0} without a proposal", fix.noProposal), fix.noProposal);
  }
  if (fix.notCarried != 0) {
    err << Format(ngettext("; {0} whose proposal {1} cannot carry", "; {0} whose proposal {1} cannot carry",
                           fix.notCarried),
                  fix.notCarried, EncodingName(r.encoding, r.readCodePage));
  }
  err << "\n";
}

}  // namespace

int Check(PluginHost& plugin, const CheckOptions& options, std::ostream& out, std::ostream& err) {
  std::string error;
  // An unknown rule is said before anything is read.
  const std::vector<std::string> known = CheckRuleNames();
  for (const std::string& rule : options.rules) {
    if (std::find(known.begin(), known.end(), rule) == known.end()) {
      const std::unique_ptr<CheckRules> none = CheckRules::Make({rule}, plugin, options.codePage, error);
      err << "quornel: check: " << error << "\n";
      return 2;
    }
  }
  Configurations configurations(options);
  if (!configurations.Start(error)) {
    err << "quornel: check: " << error << "\n";
    return 2;
  }
  // Folders walked leave out what their configuration excludes; a file
  // named on its own is checked, as a linter does with a path it was given.
  std::size_t excluded = 0;
  const auto excludes = [&](const fs::path& path, bool folder) {
    std::string ignored;
    const std::shared_ptr<const CheckConfig> config = configurations.For(Utf8Name(path), ignored);
    const bool out = config && config->Excludes(path, folder);
    excluded += out ? 1 : 0;
    return out;
  };
  const CheckInputs inputs = CollectCheckInputs(options.paths.empty() ? DefaultCheckPaths() : options.paths, excludes);
  for (const std::string& e : inputs.errors) err << "quornel: " << e << "\n";

  // Each file's rules: --rule, else its configuration's, else the default;
  // the code page: --codepage, else its configuration's, else the ANSI one.
  const std::size_t count = inputs.files.size();
  RulesCache cache(plugin);
  std::vector<RuleSet> ruleSetOf(count);
  std::vector<std::string> configErrors(count);
  std::set<std::string> saidConfigErrors;
  for (std::size_t i = 0; i < count; ++i) {
    std::string configError;
    const std::shared_ptr<const CheckConfig> config = configurations.For(inputs.files[i], configError);
    if (!config) {
      configErrors[i] = configError;
      continue;
    }
    const std::string& file = inputs.files[i];
    std::vector<std::string> names = options.rules;
    if (names.empty()) {
      names = config->RulesFor(PathOf(file == "-" ? options.stdinName.value_or("-") : file)).value_or(DefaultCheckRules());
    }
    const std::uint32_t codePage =
        options.codePageChosen ? options.codePage : config->codePage.value_or(options.codePage);
    ruleSetOf[i] = {cache.Get(names, codePage, error), codePage};
    if (!ruleSetOf[i].rules) {
      err << "quornel: check: " << error << "\n";
      return 2;
    }
  }
  const auto checkOne = [&](std::size_t i) {
    if (!configErrors[i].empty()) {
      FileResult failed;
      failed.name = inputs.files[i];
      failed.error = configErrors[i];
      return failed;
    }
    return CheckOne(inputs.files[i], ruleSetOf[i], options);
  };

  // Files are checked in parallel and reported in their order: a file's
  // report goes out once every file before it has gone.
  std::vector<FileResult> results(count);
  std::vector<char> done(count, 0);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(1u, std::min<unsigned>(options.workers ? options.workers
                                                                            : std::thread::hardware_concurrency(),
                                                           static_cast<unsigned>(std::max<std::size_t>(count, 1))));
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      FileResult result = checkOne(i);
      const std::lock_guard<std::mutex> lock(mutex);
      results[i] = std::move(result);
      done[i] = 1;
      ready.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work);

  std::size_t findings = 0, withFindings = 0, binary = 0, failed = static_cast<std::size_t>(inputs.errors.size());
  std::vector<FileReport> sarif;
  std::ostringstream summary;
  const auto report = [&](FileResult& r) {
    if (!r.note.empty()) err << "quornel: " << ShownName(r.note) << "\n";
    if (!r.error.empty()) {
      if (saidConfigErrors.insert(r.error).second || r.error.find(".quornel.toml") == std::string::npos) {
        err << "quornel: " << ShownName(r.error) << "\n";
      }
      ++failed;
      return;
    }
    if (r.binary) {
      ++binary;
      return;
    }
    // Names go to a terminal (text, github) made safe: an escape sequence
    // in a file's name would colour it, a line feed split a finding.
    const std::string shown = ShownName(r.name);
    if (options.fix || options.diff) ReportFix(r, shown, options, out, err, failed);
    if (r.findings.empty()) return;
    // Counted as the text shows them: a finding per place.
    const auto places = static_cast<std::size_t>(
        std::count_if(r.findings.begin(), r.findings.end(), [](const LocatedFinding& f) { return f.speaks; }));
    findings += places;
    ++withFindings;
    summary << Format(ngettext("{0}: {1} finding\n", "{0}: {1} findings\n", places), shown, places);
    if (options.format == CheckFormat::Sarif) {
      sarif.push_back({r.name, std::move(r.findings)});
    } else if (!options.diff) {
      WriteFindings(options.format, options.format == CheckFormat::Json ? r.name : shown, r.findings, r.codePage,
                    out, MessageLanguage());
    }
    r.findings.clear();
  };
  // The reporting thread checks files too when it has nothing to write.
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!done[i]) {
      lock.unlock();
      if (const std::size_t mine = next.fetch_add(1); mine < count) {
        FileResult result = checkOne(mine);
        lock.lock();
        results[mine] = std::move(result);
        done[mine] = 1;
      } else {
        lock.lock();
        ready.wait(lock, [&] { return done[i] != 0; });
      }
    }
    FileResult result = std::move(results[i]);
    lock.unlock();
    report(result);
  }
  for (std::thread& t : pool) t.join();
  if (options.format == CheckFormat::Sarif && !options.diff) {
    // Every rule any file was checked with, in the order check lists them
    // (the code page of the first file's).
    std::vector<const RuleSet*> sets;
    for (const RuleSet& set : ruleSetOf) {
      const auto same = [&set](const RuleSet* s) { return s->rules == set.rules; };
      if (set.rules && std::none_of(sets.begin(), sets.end(), same)) sets.push_back(&set);
    }
    std::vector<std::string> used;
    for (const std::string& name : CheckRuleNames()) {
      const auto uses = [&name](const RuleSet* set) {
        const std::vector<std::string>& names = set->rules->Names();
        return std::find(names.begin(), names.end(), name) != names.end();
      };
      if (std::any_of(sets.begin(), sets.end(), uses)) used.push_back(name);
    }
    const std::uint32_t codePage = sets.empty() ? options.codePage : sets.front()->codePage;
    WriteSarif(sarif, used, codePage, out, MessageLanguage());
  }
  out.flush();

  err << summary.str();
  // "3 findings in 2 files; 5 checked, 1 binary skipped, ...": each count
  // said in the form its number takes.
  const std::size_t checked = count - binary - failed + inputs.errors.size();
  // TRANSLATORS: "3 findings" in "2 files"; "5 checked".
  err << Format(_("{0} in {1}; {2}"),
                Format(options.fix ? ngettext("{0} finding left", "{0} findings left", findings)
                                   : ngettext("{0} finding", "{0} findings", findings),
                       findings),
                Format(ngettext("{0} file", "{0} files", withFindings), withFindings),
                Format(ngettext("{0} checked", "{0} checked", checked), checked));
  if (binary != 0) err << Format(ngettext(", {0} binary skipped", ", {0} binary skipped", binary), binary);
  if (inputs.ignored != 0) {
    err << Format(ngettext(", {0} ignored by git", ", {0} ignored by git", inputs.ignored), inputs.ignored);
  }
  if (excluded != 0) {
    err << Format(ngettext(", {0} excluded by configuration", ", {0} excluded by configuration", excluded), excluded);
  }
  if (failed != 0) err << Format(ngettext(", {0} failed", ", {0} failed", failed), failed);
  err << "\n";
  if (failed != 0) return 2;
  return findings != 0 ? 1 : 0;
}

}  // namespace quornel::cli
