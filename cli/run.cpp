#include "cli/run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/guess_input.h"
#include "cli/i18n.h"
#include "cli/ordered_output.h"
#include "cli/output.h"
#include "cli/screened_blocks.h"
#include "cli/system.h"
#include "platform/code_page_stream.h"
#include "engine/codec/encoding_names.h"
#include "engine/filters/lookalikes.h"
#include "engine/guess/encoding_guess.h"
#include "engine/pipeline/chunker.h"
#include "engine/pipeline/pass_through.h"
#include "engine/pipeline/pipeline.h"
#include "engine/text/character_labels.h"
#include "platform/unicode_text.h"

namespace quornel::cli {

using namespace engine;

namespace {

// Reads of this size keep a piece, its UTF-16 form and the filter's result in
// the processor's cache while they pass through.
constexpr std::size_t kReadBytes = 1 << 17;
// A file passed through is screened in blocks of this size, larger than the
// reads above: each block changes hands between threads.
constexpr std::size_t kScreenedBlockBytes = 1 << 19;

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
      std::fputs("\rquornel: ", stderr);
      // TRANSLATORS: the share done, the MiB done and the MiB in all.
      std::fprintf(stderr, _("%3.0f%%  %.1f of %.1f MiB"), 100.0 * done_ / total_, mib,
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
  return file == "-" ? _("(standard input)") : file;
}

enum class Outcome { kDone, kInputFailed, kOutputFailed };

// The encoding of an input for --input-encoding auto. A regular file is
// guessed on as a whole and read again from where it began; a pipe or a
// terminal cannot be read twice, so the guess takes its first bytes, which
// `head` keeps for the decoder. An input no candidate decodes is read as
// the one that went furthest, so that the decoder names the offset where
// the text stops (the guess is stricter than the decoders: 932 reads 80,
// A0 and FD-FF, which no Japanese text has). Such a guess, and one too
// close to call, read as the likelier, are said on standard error.
bool ChooseEncoding(int fd, const RunOptions& options, const std::string& file,
                    Progress& progress, std::ostream& err, std::string& head,
                    NamedEncoding& chosen, std::string& error) {
  struct stat info {};
  const off_t start =
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::lseek(fd, 0, SEEK_CUR) : off_t{-1};
  const bool again = start >= 0;
  EncodingGuess guess;
  if (!GuessFromDescriptor(fd, again ? 0 : options.guessBytes, again ? nullptr : &head, guess,
                           error)) {
    error = DisplayName(file) + ": " + error;
    return false;
  }
  if (again && ::lseek(fd, start, SEEK_SET) < 0) {
    error = DisplayName(file) + ": " + std::strerror(errno);
    return false;
  }
  const Guessed read = guess.encoding == Guessed::kUnknown ? guess.furthest : guess.encoding;
  chosen = ReadingOf(read);
  if (guess.Ambiguous() || guess.encoding == Guessed::kUnknown) {
    progress.Done();
    err << "quornel: " << DisplayName(file) << ": "
        << Format(_("{0}; read as {1}"), DescribeGuess(guess), GuessedName(read)) << "\n";
  }
  return true;
}

// The characters the output encoding lacks, each named with its line and
// column in the output (as the filters wrote it); and, with --errors other
// than best-fit, the encoder that writes them as asked (the platform's
// encoder writes best fit, as Windows does).
class LackedCharacters {
 public:
  LackedCharacters(PluginHost& plugin, const RunOptions& options)
      : to_{options.output_encoding, CodePageOf(options.output_encoding, options.outputCodePage, options)},
        errors_(options.errors),
        language_(options.language),
        lookalikes_(plugin),
        checker_(to_, EncodeErrors::kStrict) {
    if (errors_ != EncodeErrors::kBestFit) {
      writer_ = std::make_unique<TextEncoder>(to_, errors_, [this](std::u16string_view character) {
        return lookalikes_.For(character, Lookalikes::kTowardCp932);
      });
    }
  }

  // Only a code page lacks characters (UTF-8 and UTF-16 carry them all).
  [[nodiscard]] bool Watching() const { return to_.encoding == Encoding::Ansi || to_.encoding == Encoding::CodePage; }

  // The output of `file` begins: its lines count from 1.
  void StartFile(const std::string& file) {
    file_ = DisplayName(file);
    line_ = column_ = 1;
  }

  // Notes what the next stretch of output holds that the encoding lacks.
  void Note(std::u16string_view text) {
    if (Watching()) Walk(text, true);
  }

  // Counts the lines and columns of whole characters passed through as
  // they were read, in the output's own code page (which has them all).
  void Skip(std::string_view bytes) {
    if (!Watching()) return;
    if (!passed_) passed_.emplace(to_.encoding, to_.codePage, true);
    std::size_t size = 0;
    std::string error;
    if (!passed_->FeedInto(bytes, passedUnits_, size, error)) return;  // read from this page: cannot happen
    Walk(std::u16string_view(passedUnits_.data(), size), false);
  }

  // `text` in the output encoding; false with `error` where --errors strict
  // meets a character the encoding lacks (the last one noted).
  bool Encode(std::u16string_view text, Encoder& bestFit, std::string_view& bytes, std::string& error) {
    if (!writer_) return bestFit.Encode(text, bytes, error);
    buffer_.clear();
    CodecFault fault;
    if (!writer_->Encode(text, false, buffer_, fault)) {
      // Nothing lacking came before this piece, or it would have failed.
      error = named_.empty() ? fault.reason : StrictFault(named_.front());
      return false;
    }
    bytes = buffer_;
    return true;
  }

  // The bytes that end the output (a stateful code page back to ASCII).
  bool Finish(Encoder& bestFit, std::string& tail, std::string& error) {
    if (!writer_) return bestFit.Finish(tail, error);
    CodecFault fault;
    if (writer_->Encode(u"", true, tail, fault)) return true;
    error = fault.reason;
    return false;
  }

  // Says on `err` which characters were written as something else, and as
  // what; where they went unnamed (text passed through), how many.
  void Report(std::ostream& err, const Encoder& bestFit, const std::string& file) const {
    if (count_ == 0) {
      if (bestFit.Substitutes() == 0) return;
      const auto substitutes = static_cast<unsigned long>(bestFit.Substitutes());
      err << "quornel: " << (file.empty() ? "" : file + ": ")
          << Format(ngettext("{0} character(s) that code page {1} lacks were written as look-alikes or its default "
                             "character",
                             "{0} character(s) that code page {1} lacks were written as look-alikes or its default "
                             "character",
                             substitutes),
                    substitutes, to_.codePage)
          << "\n";
      return;
    }
    const char* mode = errors_ == EncodeErrors::kLookalike ? "lookalike"
                       : errors_ == EncodeErrors::kReplace ? "replace"
                                                           : "best-fit";
    for (const Named& n : named_) {
      err << "quornel: " << Place(n) << ": "
          << Format(_("{0}; written as {1} (--errors {2})"), Lacks(n.c), Written(n.c), mode) << "\n";
    }
    if (const auto more = static_cast<unsigned long>(count_ - named_.size()); count_ > named_.size()) {
      err << "quornel: " << Format(ngettext("and {0} more", "and {0} more", more), more) << "\n";
    }
  }

 private:
  struct Named {
    std::string file;
    std::uint64_t line, column;
    char32_t c;
  };
  static constexpr std::size_t kNamed = 20;

  // Moves the place past `text`; with `check`, notes each character of it
  // the encoding lacks.
  void Walk(std::u16string_view text, bool check) {
    std::u16string units;
    platform::ForEachCodePoint(text, [&](char32_t c, bool) {
      if (c == U'\n') {
        ++line_;
        column_ = 1;
        return;
      }
      if (check && c >= 0x80) {
        units.clear();
        platform::AppendUtf16(units, c);  // a lone surrogate as itself
        if (!checker_.Carries(units)) {
          if (named_.size() < kNamed) named_.push_back({file_, line_, column_, c});
          ++count_;
        }
      }
      ++column_;
    });
  }

  static std::string Place(const Named& n) {
    return n.file + ":" + std::to_string(n.line) + ":" + std::to_string(n.column);
  }
  std::string Lacks(char32_t c) const {
    return Format(_("{0}: code page {1} lacks it"), CharacterLabel(c, language_), to_.codePage);
  }
  std::string StrictFault(const Named& n) const {
    return Format(_("line {0}, column {1}: {2} (--errors strict)"), n.line, n.column, Lacks(n.c));
  }

  // What the run wrote for `c`: the character alone through an encoder of
  // the same kind, read back.
  std::string Written(char32_t c) const {
    std::u16string units;
    platform::AppendUtf16(units, c);
    std::string bytes;
    CodecFault fault;
    if (errors_ == EncodeErrors::kBestFit) {
      Encoder bestFit(to_.encoding, to_.codePage);
      std::string error;
      if (!bestFit.Encode(units, bytes, error) || !bestFit.Finish(bytes, error)) return "?";
    } else {
      TextEncoder encoder(to_, errors_, [this](std::u16string_view character) {
        return lookalikes_.For(character, Lookalikes::kTowardCp932);
      });
      if (!encoder.Encode(units, true, bytes, fault)) return "?";
    }
    std::u16string back;
    TextDecoder decoder(to_, DecodeErrors::kReplace);
    if (!decoder.Decode(bytes, true, back, fault)) return "?";
    return CharactersLabel(std::u16string_view(back), language_);
  }

  NamedEncoding to_;
  EncodeErrors errors_;
  Language language_;
  mutable Lookalikes lookalikes_;
  TextEncoder checker_;
  std::unique_ptr<TextEncoder> writer_;
  std::string buffer_;
  std::optional<Decoder> passed_;
  std::u16string passedUnits_;
  std::string file_;
  std::uint64_t line_ = 1, column_ = 1, count_ = 0;
  std::vector<Named> named_;
};

// A zero-terminated piece through the filters in turn, then encoded and
// written. A filter that failed handed its text back unfiltered: that is no
// success, and nothing may be written or replaced as if it were.
// `outputFailed` says whether it was the encoding or the writing that
// failed. `lacked` names what the output encoding lacks and writes it as
// --errors asks.
bool FilterAndWrite(PluginHost& plugin, const RunOptions& options, const char16_t* piece, Encoder& encoder,
                    LackedCharacters& lacked, Output& output, bool& outputFailed, std::string& failure) {
  std::optional<std::u16string_view> result = plugin.Filter(options.filter, piece);
  if (!result) {
    failure = Format(_("filter {0} failed"), options.filter);
    return false;
  }
  // Each next filter reads the last one's result, zero-terminated, from a
  // buffer other than the one that result may lie in.
  thread_local std::u16string chained[2];
  std::size_t turn = 0;
  for (const int next : options.thenFilters) {
    std::u16string& into = chained[turn ^= 1];
    into.assign(result->data(), result->size());
    into += u'\0';
    result = plugin.Filter(next, into.data());
    if (!result) {
      failure = Format(_("filter {0} failed"), next);
      return false;
    }
  }
  std::string_view encoded;
  lacked.Note(*result);
  outputFailed = !lacked.Encode(*result, encoder, encoded, failure) || !output.Write(encoded, failure);
  return !outputFailed;
}

// The long way's output queued behind the pieces made before it.
class QueueOutput : public Output {
 public:
  explicit QueueOutput(OrderedOutput* ordered) : ordered_(ordered) {}
  bool Write(std::string_view bytes, std::string&) override {
    ordered_->Add(bytes);
    return true;
  }
  bool Commit(std::string&) override { return true; }

 private:
  OrderedOutput* ordered_;
};

// Where the pass-through gave the rest of an input to the pipeline: the
// bytes it had read but not taken, and their place in the input.
struct HandOver {
  bool handed = false;
  std::string rest;
  std::uint64_t offset = 0;
};
// The pass-through hands over once this much is taken, half of it the long way.
constexpr std::uint64_t kHandOverAfter = 256 << 10;

// Whether a pass takes text of `encoding` (UTF-8; UTF-16 of a byte order
// named, or a code page of a byte table, into the same).
std::optional<ByteForm> PassedForm(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8: return ByteForm::kUtf8;
    case Encoding::Utf16LE: return ByteForm::kUtf16LE;
    case Encoding::Utf16BE: return ByteForm::kUtf16BE;
    case Encoding::Ansi:
    case Encoding::CodePage: return ByteForm::kCodePage;
    default: return std::nullopt;
  }
}

// Whether the output is written in the input's own encoding (and code page).
bool IntoItself(const RunOptions& options, const NamedEncoding& input) {
  return options.output_encoding == input.encoding &&
         CodePageOf(options.output_encoding, options.outputCodePage, options) == input.codePage;
}

// What each byte and pair of a code page stands for, where its text may pass
// into itself: a piece may end after a line feed, so none may be a pair's
// second byte. Null for a code page without a byte table, or with such pairs.
std::unique_ptr<platform::ByteCharacters> PassableCodePage(std::uint32_t codePage) {
  std::unique_ptr<platform::ByteCharacters> characters = platform::CodePageByteCharacters(codePage);
  for (std::size_t lead = 0; characters != nullptr && lead < 256; ++lead) {
    if (characters->single[lead] == platform::ByteCharacters::kLead &&
        characters->pairs[lead << 8 | '\n'] != platform::ByteCharacters::kRefused) {
      return nullptr;
    }
  }
  return characters;
}

// Writes what a file's mapped blocks gave only while the file is as it was
// when it was opened: cut short, a read of a page it no longer has gave
// zeros (ScreenedBlocks), and a write straight from one fails. Either way it
// is the input that failed, and what was written before is the file's.
class WhileUnchanged final : public Output {
 public:
  WhileUnchanged(Output& output, int fd, bool mapped) : output_(output), fd_(fd), mapped_(mapped) {
    struct stat info {};
    size_ = mapped && ::fstat(fd, &info) == 0 ? info.st_size : 0;
  }
  bool Write(std::string_view bytes, std::string& error) override {
    if (!changed_ && !(mapped_ && ScreenedBlocks::Changed()) && output_.Write(bytes, error)) return true;
    Changed(error);
    return false;
  }
  bool Commit(std::string& error) override { return output_.Commit(error); }
  // Whether the file changed, and if so the message for it: what failed
  // (a zero read from a page gone, taken for a NUL character; a write)
  // failed for that.
  bool Changed(std::string& error) {
    struct stat info {};
    changed_ = changed_ || (mapped_ && (ScreenedBlocks::Changed() ||
                                        (::fstat(fd_, &info) == 0 && info.st_size < size_)));
    if (changed_) error = _("the file changed while it was read");
    return changed_;
  }

 private:
  Output& output_;
  int fd_;
  bool mapped_;
  off_t size_ = 0;
  bool changed_ = false;
};

// UTF-8 (into any encoding), or UTF-16 or a code page into itself: what the
// filter cannot change is written as it was read (or decoded and encoded
// without the filter), and only the stretches around a hit are decoded,
// filtered and encoded (pass_through.h). The same bytes as the long way
// below. `characters` reads a code page's bytes.
Outcome PassThroughOne(PluginHost& plugin, const RunOptions& options, int fd, bool regular, const std::string& head,
                       const NamedEncoding& form, const platform::ByteCharacters* characters,
                       const ChangeScreen& screen, Output& rawOutput, Encoder& encoder, LackedCharacters& lacked,
                       Progress& progress, const StopSignal& stop, std::string& failure, HandOver& handOver) {
  // A code page's decoder starts afresh for each stretch: it follows the
  // bytes it was given to place a failure, and the pass skips some.
  const bool freshDecoder = characters != nullptr;
  std::optional<Decoder> decoder(std::in_place, form.encoding, form.codePage);
  std::u16string units;
  std::size_t size = 0;
  bool outputFailed = false;
  // What the filter leaves alone is written as it was read, or into another
  // encoding decoded and encoded without the filter (it would change none
  // of it); only whole characters come here.
  Decoder plain(Encoding::Utf8, 0);
  std::u16string plainUnits;
  const bool asRead = options.output_encoding == form.encoding;
  // A UTF-8 file is mapped and screened by two threads (ScreenedBlocks).
  const off_t start = regular && head.empty() && form.encoding == Encoding::Utf8 ? ::lseek(fd, 0, SEEK_CUR) : -1;
  WhileUnchanged output(rawOutput, fd, start >= 0);
  // From a file into an encoding that carries nothing from one character to
  // the next, two threads decode and encode what the filter leaves alone,
  // and the output is queued to be written in order once a block is done.
  std::optional<OrderedOutput> ordered;
  if (start >= 0 && !asRead && encoder.ContextFree()) {
    ordered.emplace(output, options.output_encoding,
                    CodePageOf(options.output_encoding, options.outputCodePage, options));
  }
  QueueOutput queue(ordered ? &*ordered : nullptr);
  Output& longWayOutput = ordered ? static_cast<Output&>(queue) : output;
  const auto write = [&](std::string_view bytes) {
    if (asRead) {
      lacked.Skip(bytes);
      outputFailed = !output.Write(bytes, failure);
      return !outputFailed;
    }
    if (ordered) {
      ordered->Transcode(bytes);
      return true;
    }
    std::size_t size = 0;
    if (!plain.FeedInto(bytes, plainUnits, size, failure)) return false;
    std::string_view encoded;
    outputFailed = !encoder.Encode(std::u16string_view(plainUnits.data(), size), encoded, failure) ||
                   !output.Write(encoded, failure);
    return !outputFailed;
  };
  std::uint64_t longBytes = 0;  // what went the long way
  const auto longWay = [&](std::string_view bytes, std::uint64_t offset, bool last) {
    longBytes += bytes.size();
    size = 0;
    if (freshDecoder) decoder.emplace(form.encoding, form.codePage);
    decoder->SkipTo(offset);
    if (!decoder->FeedInto(bytes, units, size, failure) || (last && !decoder->FinishInto(units, size, failure))) {
      return false;
    }
    if (units.size() <= size) units.resize(size + 1);
    units[size] = u'\0';
    return FilterAndWrite(plugin, options, units.data(), encoder, lacked, longWayOutput, outputFailed, failure);
  };
  PassThrough pass(screen, write, longWay, *PassedForm(form.encoding), characters);
  // The pieces' substitutes are the run's too, however it ends.
  struct CountSubstitutes {
    const std::optional<OrderedOutput>& ordered;
    Encoder& encoder;
    ~CountSubstitutes() {
      if (ordered) encoder.AddSubstitutes(ordered->Substitutes());
    }
  } countSubstitutes{ordered, encoder};
  std::uint64_t offset = 0;
  // Gives pass data[0..total): the bytes it held back, then `fresh` new
  // ones, with what was screened of those; moves what it did not take to
  // `held`.
  std::string held = head;
  const auto process = [&](const char* data, std::size_t total, std::size_t fresh, bool last,
                           std::vector<KnownClean>& clean) {
    progress.Advance(fresh);
    for (KnownClean& known : clean) known = {known.from + (total - fresh), known.to + (total - fresh)};
    std::size_t taken = 0;
    if (!pass.Process(data, total, offset, last, taken, failure, clean)) return false;
    offset += taken;
    held.assign(data + taken, total - taken);
    return true;
  };
  // Text that is mostly hits (NFC of NFD text) runs faster through the
  // pipeline, reading on one thread while the filter works on another: the
  // rest goes there, from the place where a piece may end.
  const auto handOverNow = [&] {
    if (offset < kHandOverAfter || 2 * longBytes < offset) return false;
    handOver.handed = true;
    handOver.rest = std::move(held);
    handOver.offset = offset;
    return true;
  };
  const auto failed = [&] {
    if (output.Changed(failure)) return Outcome::kInputFailed;
    return outputFailed ? Outcome::kOutputFailed : Outcome::kInputFailed;
  };

  if (start >= 0) {
    // A file: the run screens every other block, a second thread the
    // blocks between (ScreenedBlocks).
    ScreenedBlocks blocks(fd, static_cast<std::uint64_t>(start), kScreenedBlockBytes, screen);
    // Two, as the pieces queued from one block are written after the next
    // block is taken (below).
    std::string joined[2];
    std::string drainFailure;  // a write's failure after the run's own
    // The block before, whose pieces may still be queued, and where they end.
    ScreenedBlocks::Block* before = nullptr;
    std::uint64_t beforeMark = 0;
    const auto letGo = [&](ScreenedBlocks::Block& block, std::uint64_t mark, std::string& why) {
      // What was queued refers to the block's bytes: out before it goes.
      if (ordered && !ordered->Drain(why, mark)) outputFailed = true;
      blocks.Release(block);
    };
    bool last = false;
    for (std::uint64_t index = 0; !last; ++index) {
      ScreenedBlocks::Block& block = blocks.Next();
      if (block.error != 0) {
        failure = std::strerror(block.error);
        return Outcome::kInputFailed;
      }
      last = block.size < kScreenedBlockBytes;
      // What was held back goes before the block's bytes.
      const char* data = block.WithHeld(held, joined[index % 2]);
      const std::size_t total = held.size() + block.size;
      const bool processed = process(data, total, block.size, last, block.clean);
      // The block before is written out and let go once this one is taken,
      // so that the second thread makes its pieces while this one is read;
      // this one's the same after the next, or now at the end.
      if (before != nullptr) letGo(*before, beforeMark, processed ? failure : drainFailure);
      before = &block;
      beforeMark = ordered ? ordered->Mark() : 0;
      const std::uint64_t next = block.offset + block.size;
      // The file's position goes where reading it would have left it: the
      // pipeline reads on from there after a hand-over, and a standard
      // input shared with the commands after this one stays in step.
      const bool handed = processed && !outputFailed && !last && handOverNow();
      if (!processed || outputFailed || handed || last) {
        letGo(block, UINT64_MAX, processed && !outputFailed ? failure : drainFailure);
        if (!processed || outputFailed) return failed();
        if (::lseek(fd, static_cast<off_t>(next), SEEK_SET) < 0) {
          failure = std::strerror(errno);
          return Outcome::kInputFailed;
        }
        return Outcome::kDone;
      }
    }
    return Outcome::kDone;
  }
  // A stream: each read lands after what was held back, in a buffer that
  // grows only when what is held back does (never cleared for a read).
  std::string buffer(kReadBytes, '\0');
  std::vector<KnownClean> noneClean;
  for (bool last = false; !last;) {
    const std::size_t before = held.size();
    if (buffer.size() < before + kReadBytes) buffer.resize(before + kReadBytes);
    std::memcpy(buffer.data(), held.data(), before);
    const ssize_t n = stop.Read(fd, buffer.data() + before, kReadBytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = std::strerror(errno);
      return Outcome::kInputFailed;
    }
    last = n == 0;
    const auto fresh = static_cast<std::size_t>(n);
    if (!process(buffer.data(), before + fresh, fresh, last, noneClean)) return failed();
    if (!last && handOverNow()) return Outcome::kDone;
  }
  return Outcome::kDone;
}

// One input through the filter into `output`. Messages name the input.
// Reading and decoding run ahead on a second thread unless the filter may
// ask the user (filter 9's dialog shares the terminal). A failure
// of the input leaves the output usable for the next input; a failure to
// encode or write does not.
Outcome FilterOne(PluginHost& plugin, const RunOptions& options, const std::string& file,
                  const ChangeScreen* screen, Output& output, Encoder& encoder, LackedCharacters& lacked,
                  Progress& progress, std::ostream& err, std::string& error) {
  lacked.StartFile(file);
  int fd = STDIN_FILENO;
  if (file != "-") {
    fd = OpenToRead(file);
    if (fd < 0) {
      // Windows does not open a folder (EISDIR here); POSIX does (below).
      error = errno == EISDIR ? Format(_("{0}: is a directory"), file) : file + ": " + std::strerror(errno);
      return Outcome::kInputFailed;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      error = Format(_("{0}: is a directory"), file);
      return Outcome::kInputFailed;
    }
  }
  // A regular file is read in full blocks; anything else (a pipe, a
  // terminal) gives what it has, and that is filtered and written at once.
  struct stat opened {};
  const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};

  NamedEncoding input{options.input, CodePageOf(options.input, options.inputCodePage, options)};
  std::string head;  // what the guess read from a stream, to be decoded first
  if (options.guessInput &&
      !ChooseEncoding(fd, options, file, progress, err, head, input, error)) {
    return Outcome::kInputFailed;
  }

  StopSignal stop;
  HandOver handOver;
  // UTF-8 passes into any encoding; UTF-16 and a code page into themselves.
  const std::optional<ByteForm> form = PassedForm(input.encoding);
  const bool itself = IntoItself(options, input);
  std::unique_ptr<platform::ByteCharacters> characters;
  if (screen != nullptr && itself && form == ByteForm::kCodePage) characters = PassableCodePage(input.codePage);
  if (screen != nullptr && form &&
      (form == ByteForm::kUtf8 || (itself && (form != ByteForm::kCodePage || characters != nullptr)))) {
    std::string failure;
    const Outcome outcome = PassThroughOne(plugin, options, fd, regular, head, input, characters.get(), *screen,
                                           output, encoder, lacked, progress, stop, failure, handOver);
    if (!handOver.handed) {
      if (outcome != Outcome::kDone) error = DisplayName(file) + ": " + failure;
      return outcome;
    }
    head = std::move(handOver.rest);  // read and counted already
  }

  // Reading and decoding make blocks; the filter's side cuts them into
  // pieces that end after a line (the chunker) and filters each.
  const ProduceBlocks produce = [&](const EmitBlock& emit, std::string& failure) {
    Decoder decoder(input.encoding, input.codePage);
    decoder.SkipTo(handOver.offset);  // where the pass-through stopped, or the start
    std::string bytes(kReadBytes, '\0');
    Block block;
    if (!head.empty()) {
      if (!decoder.FeedInto(head, block.units, block.size, failure) || !emit(block)) return false;
      if (!handOver.handed) progress.Advance(head.size());
    }
    for (;;) {
      // A file has its bytes at once: no wait for them, nor for the signal.
      const ssize_t n = regular ? ::read(fd, bytes.data(), bytes.size()) : stop.Read(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == ECANCELED) return false;  // the filter's side has stopped
        failure = std::strerror(errno);
        return false;
      }
      if (n == 0) break;
      block.flush = !regular && static_cast<std::size_t>(n) < bytes.size();
      if (!decoder.FeedInto(std::string_view(bytes.data(), static_cast<std::size_t>(n)),
                            block.units, block.size, failure) ||
          !emit(block)) {
        return false;
      }
      progress.Advance(static_cast<std::uint64_t>(n));
    }
    return decoder.FinishInto(block.units, block.size, failure) && (block.size == 0 || emit(block));
  };
  bool outputFailed = false;
  std::string pieceFailure;
  const std::size_t longLine = std::max(options.longLineUnits, options.pieceUnits);
  Chunker chunker(options.pieceUnits, longLine, [&](std::u16string_view piece) {
    // The chunker leaves a zero unit after the piece, as the protocol wants.
    return FilterAndWrite(plugin, options, piece.data(), encoder, lacked, output, outputFailed, pieceFailure);
  });
  const ConsumeBlock consume = [&](std::u16string_view block, bool flush, std::string& failure) {
    chunker.Buffer().append(block);
    if (flush ? chunker.FlushLines() : chunker.Flush()) return true;
    failure = pieceFailure;
    return false;
  };
  std::string failure;
  bool done = RunBlocks(produce, consume, !AsksTheUser(options), failure, [&] { stop.Raise(); });
  if (done && !chunker.Finish()) {
    done = false;
    failure = pieceFailure;
  }
  if (!done) {
    error = DisplayName(file) + ": " + failure;
    return outputFailed ? Outcome::kOutputFailed : Outcome::kInputFailed;
  }
  return Outcome::kDone;
}

std::uint64_t TotalSize(const std::vector<std::string>& files) {
  std::uint64_t total = 0;
  for (const std::string& file : files) {
    struct stat info {};
    if (file != "-" && StatPath(file, info) == 0 && S_ISREG(info.st_mode)) {
      total += static_cast<std::uint64_t>(info.st_size);
    }
  }
  return total;
}

bool FinishOutput(Output& output, Encoder& encoder, LackedCharacters& lacked, std::string& error) {
  std::string tail;
  return lacked.Finish(encoder, tail, error) && output.Write(tail, error) && output.Commit(error);
}

void Report(std::ostream& err, PluginHost& plugin, const std::string& error) {
  const std::string messages = plugin.TakeMessages();
  if (!messages.empty()) err << messages;
  if (!error.empty()) err << "quornel: " << error << "\n";
}

// What filter `options.filter` may change, where the run may pass its text
// through (UTF-8 into any encoding, UTF-16 or a code page into itself): for
// NFC and NFD the platform's properties, for the others what the plug-in says (QuornelFilterChangeSet). A screen that must look at most kana and
// kanji one at a time (its hits among them are many: sjis-auto) is no
// faster than the long way, which then stays. QUORNEL_PASS_THROUGH=always
// passes through every filter 0-8 (asking a plug-in without the sets about
// every code point), =never none (the tests compare the two).
std::optional<ChangeScreen> ScreenFor(PluginHost& plugin, const RunOptions& options) {
  const char* asked = std::getenv("QUORNEL_PASS_THROUGH");
  const std::string_view mode = asked != nullptr ? asked : "";
  // Into itself, UTF-16 of a byte order named or a code page.
  const bool itself = options.input != Encoding::Utf8 &&
                      IntoItself(options, {options.input, CodePageOf(options.input, options.inputCodePage, options)});
  // Several filters, an --errors other than best fit, or an output code
  // page the text may lack characters of (each is then named with its
  // place): the long way only.
  const bool lacking = options.output_encoding == Encoding::Ansi || options.output_encoding == Encoding::CodePage;
  if (!options.thenFilters.empty() || options.errors != EncodeErrors::kBestFit || (lacking && !itself)) {
    return std::nullopt;
  }
  if (mode == "never" || options.filter < 0 || options.filter > 8 ||
      (options.input != Encoding::Utf8 && !options.guessInput && !itself)) {
    return std::nullopt;
  }
  std::optional<ChangeScreen> screen;
  if (options.filter == 6 || options.filter == 7) {
    // The platform answers for the BMP at once and for the other planes as
    // text reaches them; the plug-in's set walks every code point first.
    screen.emplace(ChangeScreen::ForNormalization(options.filter));
  } else if (const std::optional<std::vector<CodePointRange>> set = plugin.ChangeSet(options.filter)) {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    ranges.reserve(set->size());
    for (const CodePointRange& range : *set) ranges.emplace_back(range.first, range.last);
    screen.emplace(ranges);
  } else if (mode == "always") {
    std::string ignored;  // a plug-in that fails here fails again, with a message, in the run
    screen = ChangeScreen::Probe(plugin, options.filter, ignored);
  }
  if (screen && !screen->HotExact() && mode != "always") return std::nullopt;
  return screen;
}

}  // namespace

namespace {

// Which --input-encoding reads a file the one given could not, as the guess
// on its first 64 KiB finds it: "; it reads as shift_jis (--input-encoding
// shift_jis, or auto)", or nothing.
std::string ReadingHint(const std::string& file, const std::string& error) {
  if (file == "-" || error.find(" at byte offset ") == std::string::npos) return "";
  const int fd = OpenToRead(file);
  if (fd < 0) return "";
  std::string head(1 << 16, '\0');
  const ssize_t got = ::read(fd, head.data(), head.size());
  ::close(fd);
  if (got <= 0) return "";
  head.resize(static_cast<std::size_t>(got));
  const EncodingGuess guess = GuessEncoding(head);
  if (guess.Ambiguous() || guess.encoding == Guessed::kUnknown || guess.encoding == Guessed::kAscii ||
      guess.encoding == Guessed::kUtf8) {
    return "";
  }
  const std::optional<std::string_view> name = DecodableName(guess.encoding);
  if (!name) return "";
  return Format(_("; it reads as {0} (--input-encoding {0}, or auto)"), *name);
}

}  // namespace

bool AsksTheUser(const RunOptions& options) {
  return options.filter == 9 || std::find(options.thenFilters.begin(), options.thenFilters.end(), 9) !=
                                    options.thenFilters.end();
}

int Run(PluginHost& plugin, const RunOptions& options, std::ostream& err) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.push_back("-");
  Progress progress(options.progress, TotalSize(files));
  const std::optional<ChangeScreen> screen = ScreenFor(plugin, options);
  // Each input that fails is reported and the run goes on with the next;
  // the exit status then says that something failed.
  bool failed = false;

  if (options.inPlace) {
    // Each file is filtered into a temporary file beside it, which replaces
    // it only when the whole file went through.
    for (const std::string& file : files) {
      std::string error;
      if (file == "-") {
        progress.Done();
        Report(err, plugin, _("--in-place needs files, not standard input"));
        failed = true;
        continue;
      }
      // Only a regular file can be replaced; anything else is refused
      // before a temporary file is made for it.
      struct stat info {};
      const int found = StatPath(file, info);
      const int why = errno;
      if (found != 0 || !S_ISREG(info.st_mode)) {
        progress.Done();
        Report(err, plugin,
               file + ": " +
                   (found != 0 ? std::string(std::strerror(why))
                    : S_ISDIR(info.st_mode) ? std::string(_("is a directory"))
                                            : std::string(_("not a regular file, so it cannot be replaced"))));
        failed = true;
        continue;
      }
      // Another name of the same file would keep the old text when this
      // one is replaced by a new file: such a file is left alone.
      if (info.st_nlink > 1) {
        progress.Done();
        const auto others = static_cast<unsigned long>(info.st_nlink - 1);
        Report(err, plugin,
               file + ": " +
                   Format(ngettext("has {0} other hard link(s), which replacing it would leave with the old text; "
                                   "it was left unchanged",
                                   "has {0} other hard link(s), which replacing it would leave with the old text; "
                                   "it was left unchanged",
                                   others),
                          others));
        failed = true;
        continue;
      }
      auto output = FileOutput(file, error);
      Encoder encoder = MakeOutputEncoder(options);
      LackedCharacters lacked(plugin, options);
      if (!output ||
          FilterOne(plugin, options, file, screen ? &*screen : nullptr, *output, encoder, lacked, progress, err,
                    error) != Outcome::kDone ||
          !FinishOutput(*output, encoder, lacked, error)) {
        progress.Done();
        Report(err, plugin,
               error + (options.guessInput ? "" : ReadingHint(file, error)) +
                   (output ? Format(_("; {0} was left unchanged"), file) : ""));
        failed = true;
        continue;
      }
      lacked.Report(err, encoder, file);
    }
    progress.Done();
    Report(err, plugin, "");
    return failed ? 1 : 0;
  }

  std::string error;
  std::unique_ptr<Output> output =
      options.output ? FileOutput(*options.output, error) : StandardOutput();
  if (!output) {
    Report(err, plugin, error);
    return 1;
  }
  // With -o the output holds every input or is not written at all.
  const std::string notWritten = options.output ? Format(_("; {0} was not written"), *options.output) : "";
  Encoder encoder = MakeOutputEncoder(options);
  LackedCharacters lacked(plugin, options);
  for (const std::string& file : files) {
    const Outcome outcome = FilterOne(plugin, options, file, screen ? &*screen : nullptr, *output, encoder, lacked,
                                      progress, err, error);
    if (outcome == Outcome::kDone) continue;
    progress.Done();
    Report(err, plugin,
           error + (outcome == Outcome::kInputFailed && !options.guessInput ? ReadingHint(file, error) : "") +
               (outcome == Outcome::kInputFailed ? notWritten : ""));
    failed = true;
    if (outcome == Outcome::kOutputFailed) return 1;  // nowhere left to write the rest
  }
  progress.Done();
  if (failed && options.output) {
    Report(err, plugin, "");
    return 1;
  }
  // Standard output gets the end of the text (a stateful code page returns
  // to ASCII) after the good inputs, also when others failed.
  if (!FinishOutput(*output, encoder, lacked, error)) {
    Report(err, plugin, error);
    return 1;
  }
  lacked.Report(err, encoder, options.output.value_or(""));
  Report(err, plugin, "");
  return failed ? 1 : 0;
}

}  // namespace quornel::cli
