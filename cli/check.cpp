#include "cli/check.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/check_files.h"
#include "engine/check/check_rules.h"
#include "engine/guess/encoding_guess.h"
#include "platform/files.h"

namespace quornel::cli {

using namespace engine;

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::size_t kGuessBytes = 64 * 1024;
constexpr std::size_t kGuessEnough = 4 * 1024;

struct FileResult {
  std::string name;
  std::vector<LocatedFinding> findings;
  std::string error;     // empty: checked
  std::string note;      // a guess too close to call, said on standard error
  bool binary = false;   // skipped
};

bool ReadStandardInput(std::string& bytes, std::string& error) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = "standard input: cannot be read";
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

FileResult CheckOne(const std::string& path, const CheckRules& rules, const CheckOptions& options) {
  FileResult result;
  result.name = path == "-" ? options.stdinName.value_or("-") : path;
  std::string bytes;
  std::string error;
  if (!(path == "-" ? ReadStandardInput(bytes, error) : platform::ReadWholeFile(path, bytes, error))) {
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
    // The guess stops once one candidate is left, or once 4 KiB have been
    // read and the scores no longer leave two readings close, and it reads
    // no more than the first 64 KiB, as run does on a stream: UTF-8 Japanese
    // text stays valid Shift_JIS to its end, but its statistics decide long
    // before. A byte further on that the chosen encoding cannot read is an
    // error naming its offset, as for any file.
    EncodingGuesser guesser;
    std::size_t fed = 0;
    while (fed < bytes.size() && fed < kGuessBytes && !guesser.Decided()) {
      if (fed >= kGuessEnough) {
        const EncodingGuess sofar = guesser.Result(false);
        if (sofar.encoding != Guessed::kUnknown && !sofar.Ambiguous()) break;
      }
      const std::size_t piece = std::min<std::size_t>(1024, bytes.size() - fed);
      guesser.Feed(std::string_view(bytes).substr(fed, piece));
      fed += piece;
    }
    const EncodingGuess guess = guesser.Result(fed == bytes.size());
    const Guessed read = guess.encoding == Guessed::kUnknown ? guess.furthest : guess.encoding;
    if (guess.Ambiguous() || guess.encoding == Guessed::kUnknown) {
      result.note = result.name + ": " + DescribeGuess(guess) + "; read as " + std::string(GuessedName(read));
    }
    const NamedEncoding reading = ReadingOf(read);
    encoding = reading.encoding;
    codePage = reading.encoding == Encoding::CodePage ? reading.codePage : options.codePage;
  }
  std::string_view input = bytes;
  if (encoding == Encoding::Utf8 && input.substr(0, 3) == kUtf8Mark) input.remove_prefix(3);
  Decoder decoder(encoding, codePage);
  std::u16string text;
  if (!decoder.Feed(input, text, error) || !decoder.Finish(text, error)) {
    result.error = result.name + ": " + error;
    return result;
  }
  std::vector<CheckFinding> findings;
  rules.Scan(text, findings);
  result.findings = Locate(text, findings, rules.Names());
  return result;
}

}  // namespace

int Check(PluginHost& plugin, const CheckOptions& options, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::unique_ptr<CheckRules> rules =
      CheckRules::Make(options.rules.empty() ? DefaultCheckRules() : options.rules, plugin, options.codePage, error);
  if (!rules) {
    err << "quornel: check: " << error << "\n";
    return 2;
  }
  const CheckInputs inputs = CollectCheckInputs(options.paths.empty() ? std::vector<std::string>{"."} : options.paths);
  for (const std::string& e : inputs.errors) err << "quornel: " << e << "\n";

  // Files are checked in parallel and reported in their order: a file's
  // report goes out once every file before it has gone.
  const std::size_t count = inputs.files.size();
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
      FileResult result = CheckOne(inputs.files[i], *rules, options);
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
    if (!r.note.empty()) err << "quornel: " << r.note << "\n";
    if (!r.error.empty()) {
      err << "quornel: " << r.error << "\n";
      ++failed;
      return;
    }
    if (r.binary) {
      ++binary;
      return;
    }
    if (r.findings.empty()) return;
    findings += r.findings.size();
    ++withFindings;
    summary << r.name << ": " << r.findings.size() << (r.findings.size() == 1 ? " finding\n" : " findings\n");
    if (options.format == CheckFormat::Sarif) {
      sarif.push_back({r.name, std::move(r.findings)});
    } else {
      WriteFindings(options.format, r.name, r.findings, options.codePage, out);
    }
    r.findings.clear();
  };
  // The reporting thread checks files too when it has nothing to write.
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!done[i]) {
      lock.unlock();
      if (const std::size_t mine = next.fetch_add(1); mine < count) {
        FileResult result = CheckOne(inputs.files[mine], *rules, options);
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
  if (options.format == CheckFormat::Sarif) WriteSarif(sarif, rules->Names(), options.codePage, out);
  out.flush();

  err << summary.str();
  err << findings << (findings == 1 ? " finding" : " findings") << " in " << withFindings
      << (withFindings == 1 ? " file" : " files") << "; " << count - binary - failed + inputs.errors.size()
      << " checked";
  if (binary != 0) err << ", " << binary << " binary skipped";
  if (inputs.ignored != 0) err << ", " << inputs.ignored << " ignored by git";
  if (failed != 0) err << ", " << failed << " failed";
  err << "\n";
  if (failed != 0) return 2;
  return findings != 0 ? 1 : 0;
}

}  // namespace quornel::cli
