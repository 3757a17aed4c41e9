#include "host/run.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/chunker.h"
#include "host/output.h"
#include "host/pipeline.h"

namespace quornel::host {
namespace {

// Reads of this size keep a piece, its UTF-16 form and the filter's result in
// the processor's cache while they pass through.
constexpr std::size_t kReadBytes = 1 << 17;

// Progress on standard error, at most a few times a second, for runs long
// enough to want it.
class Progress {
 public:
  Progress(bool enabled, std::uint64_t total) : enabled_(enabled), total_(total) {}
  ~Progress() { Done(); }

  void Advance(std::uint64_t bytes) {
    done_ += bytes;
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) {
      return;
    }
    last_ = now;
    shown_ = true;
    const double mib = static_cast<double>(done_) / (1 << 20);
    if (total_ > 0) {
      std::fprintf(stderr, "\rquornel: %3.0f%%  %.1f of %.1f MiB", 100.0 * done_ / total_, mib,
                   static_cast<double>(total_) / (1 << 20));
    } else {
      std::fprintf(stderr, "\rquornel: %.1f MiB", mib);
    }
    std::fflush(stderr);
  }
  void Done() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  bool enabled_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
};

std::uint32_t CodePageOf(Encoding encoding, std::uint32_t named, const RunOptions& options) {
  return encoding == Encoding::CodePage ? named : options.ansiCodePage;
}

Encoder MakeOutputEncoder(const RunOptions& options) {
  return Encoder(options.output_encoding,
                 CodePageOf(options.output_encoding, options.outputCodePage, options));
}

std::string DisplayName(const std::string& file) {
  return file == "-" ? "(standard input)" : file;
}

// One input through the filter into `output`. Messages name the input.
// Reading, decoding and cutting run ahead on a second thread unless the
// filter may ask the user (filter 9's dialog shares the terminal).
bool FilterOne(PluginHost& plugin, const RunOptions& options, const std::string& file,
               Output& output, Encoder& encoder, Progress& progress, std::string& error) {
  int fd = STDIN_FILENO;
  if (file != "-") {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = file + ": " + std::strerror(errno);
      return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      error = file + ": is a directory";
      return false;
    }
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};

  const ProducePieces produce = [&](const EmitPiece& emit, std::string& failure) {
    Chunker chunker(options.pieceUnits, options.longLineUnits, emit);
    Decoder decoder(options.input, CodePageOf(options.input, options.inputCodePage, options));
    std::string bytes(kReadBytes, '\0');
    for (;;) {
      const ssize_t n = ::read(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        failure = std::strerror(errno);
        return false;
      }
      if (n == 0) break;
      if (!decoder.Feed(std::string_view(bytes.data(), static_cast<std::size_t>(n)),
                        chunker.Buffer(), failure) ||
          !chunker.Flush()) {
        return false;
      }
      progress.Advance(static_cast<std::uint64_t>(n));
    }
    return decoder.Finish(chunker.Buffer(), failure) && chunker.Finish();
  };
  std::string encoded;
  const ConsumePiece consume = [&](std::u16string_view piece, std::string& failure) {
    const char16_t* result = plugin.Execute(options.filter, piece.data());
    encoded.clear();
    return encoder.Encode(result, encoded, failure) && output.Write(encoded, failure);
  };
  std::string failure;
  if (!RunPieces(produce, consume, options.filter != 9, failure)) {
    // A write that failed names its output; a stop of the consuming half
    // without a message of its own is not the input's fault.
    error = DisplayName(file) + ": " + (failure.empty() ? "stopped" : failure);
    return false;
  }
  return true;
}

std::uint64_t TotalSize(const std::vector<std::string>& files) {
  std::uint64_t total = 0;
  for (const std::string& file : files) {
    struct stat info {};
    if (file != "-" && ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      total += static_cast<std::uint64_t>(info.st_size);
    }
  }
  return total;
}

bool FinishOutput(Output& output, Encoder& encoder, std::string& error) {
  std::string tail;
  return encoder.Finish(tail, error) && output.Write(tail, error) && output.Commit(error);
}

// What the output code page lacked was written anyway, as Windows programs
// and iconv -c do; the count tells the user the text is not all there.
void ReportSubstitutes(std::ostream& err, const RunOptions& options, const Encoder& encoder,
                       const std::string& file) {
  if (encoder.Substitutes() == 0) return;
  err << "quornel: " << (file.empty() ? "" : file + ": ") << encoder.Substitutes()
      << " character(s) that code page "
      << CodePageOf(options.output_encoding, options.outputCodePage, options)
      << " lacks were written as look-alikes or its default character\n";
}

void Report(std::ostream& err, PluginHost& plugin, const std::string& error) {
  const std::string messages = plugin.TakeMessages();
  if (!messages.empty()) err << messages;
  if (!error.empty()) err << "quornel: " << error << "\n";
}

}  // namespace

int Run(PluginHost& plugin, const RunOptions& options, std::ostream& err) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.push_back("-");
  Progress progress(options.progress, TotalSize(files));
  std::string error;

  if (options.inPlace) {
    // Each file is filtered into a temporary file beside it, which replaces
    // it only when the whole file went through.
    for (const std::string& file : files) {
      if (file == "-") {
        err << "quornel: --in-place needs files, not standard input\n";
        return 1;
      }
      auto output = FileOutput(file, error);
      Encoder encoder = MakeOutputEncoder(options);
      if (!output || !FilterOne(plugin, options, file, *output, encoder, progress, error) ||
          !FinishOutput(*output, encoder, error)) {
        progress.Done();
        Report(err, plugin, error + (output ? "; " + file + " was left unchanged" : ""));
        return 1;
      }
      ReportSubstitutes(err, options, encoder, file);
    }
    progress.Done();
    Report(err, plugin, "");
    return 0;
  }

  std::unique_ptr<Output> output =
      options.output ? FileOutput(*options.output, error) : StandardOutput();
  if (!output) {
    Report(err, plugin, error);
    return 1;
  }
  Encoder encoder = MakeOutputEncoder(options);
  for (const std::string& file : files) {
    if (!FilterOne(plugin, options, file, *output, encoder, progress, error)) {
      progress.Done();
      if (options.output) error += "; " + *options.output + " was not written";
      Report(err, plugin, error);
      return 1;
    }
  }
  progress.Done();
  if (!FinishOutput(*output, encoder, error)) {
    Report(err, plugin, error);
    return 1;
  }
  ReportSubstitutes(err, options, encoder, options.output.value_or(""));
  Report(err, plugin, "");
  return 0;
}

}  // namespace quornel::host
