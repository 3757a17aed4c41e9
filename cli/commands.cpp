#include "cli/commands.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/check.h"
#include "cli/demo.h"
#include "cli/display.h"
#include "cli/guess_input.h"
#include "cli/install_layout.h"
#include "cli/rename.h"
#include "cli/run.h"
#include "engine/codec/encoding_aliases.h"
#include "engine/codec/encoding_names.h"
#include "engine/filters/filter_text.h"
#include "engine/filters/plugin_host.h"
#include "engine/filters/plugin_settings.h"
#include "engine/guess/encoding_guess.h"
#include "platform/files.h"
#include "platform/unicode_text.h"
#include "platform/winapi.h"
#include "plugin/replacement_table.h"

namespace quornel::cli {

using namespace engine;

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = R"(usage: quornel [--plugin PATH] [--codepage N] COMMAND ...

commands:
  list                       the filters, with index, name and description
  run FILTER [FILE...]       filter files (or standard input) to standard output
      -o, --output FILE      write to FILE instead (replaced only on success;
                             through a symbolic link, its target)
      -i, --in-place         replace each FILE with its filtered text; a
                             symbolic link has the file it points to
                             replaced (the link stays); a file with other
                             hard links is left unchanged (exit status 1)
      --input-encoding E     utf-8 (default), utf-16, utf-16le, utf-16be, ansi,
                             a MIME charset name (euc-jp, iso-2022-jp,
                             shift_jis, windows-1252, ...), also WHATWG,
                             IANA and Python codec names (gb18030,
                             windows-31j, sjis, uhc, euc_jp), or a code
                             page number (cp51932 or 51932); auto reads
                             each input in the encoding guess names for
                             it (a file guessed on whole, a pipe or a
                             terminal on its first 64 KiB)
      --output-encoding E    the same but auto; utf-16 writes a byte order
                             mark. Characters a code page lacks are
                             written as Windows writes them (a look-alike
                             or "?") and counted on standard error
      --table-dir DIR        where filter 9 keeps Quornel_SJIS.tbl
                             (default: $XDG_CONFIG_HOME/quornel)
      --no-progress          no progress on standard error
  check [PATH|-]...          report, without changing anything, every place a
                             rule finds text that will break (file:line:column,
                             counted in characters); folders are walked, what
                             git ignores and binary files are left out.
                             Exit status 0: nothing found, 1: found, 2: error
      --rule R               a rule (repeatable; default: cp932,
                             jisx0213-to-0208, ansi): a filter's short name
                             (0-8: where it would change the text), ansi
                             (what the ANSI code page cannot show as itself),
                             jis-charset (outside JIS X 0213:2004 and JIS X
                             0201), hankaku-kana (half-width katakana)
      --format F             text (default), json (an object a line),
                             github (Actions annotations), sarif (2.1.0)
      --input-encoding E     as for run; auto (the default) guesses each
                             file's encoding from its first 64 KiB
      --stdin-filename NAME  the name standard input goes by in findings
  rename FILTER PATH...      rename each PATH, and the files and folders under
                             it, whose names FILTER changes (nfc repairs the
                             decomposed names macOS leaves); a dry run that
                             prints old -> new unless --apply. Deepest first,
                             never over an existing name (a clash is left
                             alone), symbolic links renamed but not followed,
                             no other file system entered. FILTER: 0-8.
                             Exit status 0: done, 1: a name left alone, 2: error
      --apply                rename
      --name-encoding E      read names that are not UTF-8 in E (shift_jis,
                             euc-jp, any name run --input-encoding takes);
                             they are written back in UTF-8
  table [--table-dir DIR]    the answers filter 9 remembers
  guess [FILE...]            the encoding of each file (or standard input):
                             utf-8, utf-16le or utf-16be with a byte order
                             mark, shift_jis, euc-jp, iso-2022-jp or ascii;
                             two names, marked ambiguous, when the text is
                             too short to tell them apart
  demo [FILE]                each filter's effect on the bundled sample (or FILE)
  --version                  version of quornel and of the plug-in
  --help                     this text

FILTER is an index 0-9 or a short name:
  0 cp932  1 cp932-reverse  2 jisx0208  3 jisx0208-reverse  4 jisx0213-to-0208
  5 jisx0208-to-0213  6 nfc  7 nfd  8 sjis-auto  9 sjis-replace

The ANSI code page is 932 (Shift_JIS) unless --codepage or QUORNEL_ACP says
otherwise. The plug-in is Quornel.so beside quornel, else in the installed tree
(../lib/quornel from quornel's folder), or QUORNEL_PLUGIN.
)";

struct Global {
  std::string plugin;
  std::optional<std::uint32_t> codePage;
};

std::string ExecutableDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// The charset names come from the MIME database the build and the install
// put beside Quornel.so. The platform code linked into quornel itself would
// look beside the program under the name it was started by, which has no
// directory when the shell found it on PATH; both copies of the platform
// code are pointed at the plug-in's file, so they agree.
void UseMimeDatabaseBesidePlugin(const std::string& plugin) {
  std::error_code ec;
  UseMimeDatabaseIn({fs::absolute(plugin, ec).parent_path().string(), ExecutableDirectory()});
}

std::string DefaultTableDirectory() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/quornel";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config/quornel";
  }
  return ".";
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

std::u16string Widen(const std::string& utf8) { return platform::Utf16Lenient(utf8); }

// The filter a command's argument names, or nothing after saying so on `err`.
std::optional<int> FilterOrSay(const std::string& text, const char* indexes, std::ostream& err) {
  const std::optional<int> filter = FindFilter(text);
  if (!filter) {
    err << "quornel: unknown filter " << text << " (an index " << indexes
        << " or a short name; quornel list shows them)\n";
  }
  return filter;
}

// The encoding an option names, or nothing after saying why on `err`.
std::optional<NamedEncoding> EncodingOrSay(const std::string& name, Direction direction, std::ostream& err) {
  std::string error;
  std::optional<NamedEncoding> named = ResolveEncodingName(name, direction, error);
  if (!named) err << "quornel: " << error << "\n";
  return named;
}

std::optional<std::uint32_t> ParseNumber(const std::string& text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The plug-in reads the ANSI code page once, when it is loaded: it comes
// from the environment, so that is set first.
bool LoadPlugin(const Global& global, PluginHost& plugin, std::ostream& err) {
  UseAnsiCodePage(global.codePage);
  std::string error;
  if (!plugin.Load(global.plugin, error)) {
    err << "quornel: " << error << "\n";
    return false;
  }
  return true;
}

int List(const Global& global, std::ostream& out, std::ostream& err) {
  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 1;
  const auto filters = plugin.Filters();
  for (std::size_t i = 0; i < filters.size(); ++i) {
    out << i << "  " << (i < kFilterCount ? kShortNames[i] : "") << "\n   "
        << Utf8ForDisplay(filters[i].name) << "\n   " << Utf8ForDisplay(filters[i].description)
        << "\n";
  }
  return 0;
}

int Version(const Global& global, std::ostream& out, std::ostream& err) {
  out << "quornel " << QUORNEL_VERSION << "\n";
  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 1;
  out << "plug-in: " << Utf8ForDisplay(plugin.Name()) << " " << Utf8ForDisplay(plugin.Version())
      << " (" << plugin.FilterCount() << " filters)\n";
  if (const QuornelVersionInfo* info = plugin.VersionInfo()) {
    char language[32];
    std::snprintf(language, sizeof language, "0x%04X", info->language);
    out << "file version " << info->fileVersion[0] << "." << info->fileVersion[1] << "."
        << info->fileVersion[2] << "." << info->fileVersion[3] << ", product version "
        << info->productVersion << "\n"
        << info->fileDescription << "\n"
        << "language " << language << ", code page " << info->codePage << "\n";
  }
  return 0;
}

int Table(const std::vector<std::string>& args, std::size_t at, std::ostream& out,
          std::ostream& err) {
  std::string directory = DefaultTableDirectory();
  for (; at < args.size(); ++at) {
    if (args[at] == "--table-dir" && at + 1 < args.size()) {
      directory = args[++at];
    } else {
      err << "quornel: table: unexpected argument " << args[at] << "\n";
      return 2;
    }
  }
  const std::string path = directory + "/" + platform::NativePath(plugin::kTableFileName);
  std::string bytes;
  std::string error;
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (ec) {
    err << "quornel: " << path << ": " << ec.message() << "\n";
    return 1;
  }
  if (!exists) {
    out << path << ": no answers remembered yet\n";
    return 0;
  }
  if (!platform::ReadWholeFile(path, bytes, error)) {
    err << "quornel: " << error << "\n";
    return 1;
  }
  const auto entries = plugin::DecodeTableFile(bytes, platform::GetACP());
  out << path << ": " << entries.size() << " entries, most recently used first\n";
  for (const std::u16string& entry : entries) {
    if (entry.empty()) {
      out << "  (empty line)\n";
      continue;
    }
    const std::u16string_view key(entry.data(), 1);
    const std::u16string_view replacement = std::u16string_view(entry).substr(1);
    out << "  " << CodePoints(key) << " " << Utf8ForDisplay(key) << "  ->  ";
    if (replacement.empty()) {
      out << "(removed)\n";
    } else if (replacement == key) {
      out << "(kept as it is)\n";
    } else {
      out << Visible(replacement) << "  (" << CodePoints(replacement) << ")\n";
    }
  }
  return 0;
}

// The guess for one file ("-": standard input), read until it is decided.
bool GuessFile(const std::string& file, EncodingGuess& guess, std::string& error) {
  int fd = STDIN_FILENO;
  if (file != "-") {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = file + ": " + (errno == ENOENT ? std::string("no such file") : std::strerror(errno));
      return false;
    }
  }
  struct stat info {};
  bool ok = true;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    error = file + ": is a directory";
    ok = false;
  } else if (!GuessFromDescriptor(fd, 0, nullptr, guess, error)) {
    error = (file == "-" ? std::string("(standard input)") : file) + ": " + error;
    ok = false;
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return ok;
}

int Guess(const std::vector<std::string>& args, std::size_t at, std::ostream& out,
          std::ostream& err) {
  std::vector<std::string> files;
  for (; at < args.size(); ++at) {
    if (args[at].size() > 1 && args[at][0] == '-') {
      err << "quornel: guess: unknown option " << args[at] << "\n";
      return 2;
    }
    files.push_back(args[at]);
  }
  if (files.empty()) files.push_back("-");
  int status = 0;
  for (const std::string& file : files) {
    EncodingGuess guess;
    std::string error;
    if (!GuessFile(file, guess, error)) {
      out.flush();
      err << "quornel: " << error << "\n";
      status = 2;
      continue;
    }
    out << (file == "-" ? "(standard input)" : file) << ": " << DescribeGuess(guess) << "\n";
  }
  return status;
}

int RunCommand(const Global& global, const std::vector<std::string>& args, std::size_t at,
               std::ostream& err) {
  RunOptions options;
  std::optional<int> filter;
  std::string tableDirectory = DefaultTableDirectory();
  bool progress = true;
  for (; at < args.size(); ++at) {
    const std::string& a = args[at];
    auto value = [&](const char* option) -> const std::string* {
      if (at + 1 >= args.size()) {
        err << "quornel: " << option << " needs a value\n";
        return nullptr;
      }
      return &args[++at];
    };
    if (a == "-o" || a == "--output") {
      const std::string* v = value(a.c_str());
      if (v == nullptr) return 2;
      options.output = *v;
    } else if (a == "-i" || a == "--in-place") {
      options.inPlace = true;
    } else if (a == "--input-encoding" || a == "--output-encoding") {
      const std::string* v = value(a.c_str());
      if (v == nullptr) return 2;
      const bool input = a == "--input-encoding";
      if (EqualsNoCase(*v, "auto")) {
        if (!input) {
          err << "quornel: --output-encoding auto: auto is for reading (--input-encoding); "
                 "name the encoding to write\n";
          return 2;
        }
        options.guessInput = true;
        continue;
      }
      if (input) options.guessInput = false;
      const auto named = EncodingOrSay(*v, input ? Direction::kInput : Direction::kOutput, err);
      if (!named) return 2;
      (input ? options.input : options.output_encoding) = named->encoding;
      (input ? options.inputCodePage : options.outputCodePage) = named->codePage;
    } else if (a == "--table-dir") {
      const std::string* v = value(a.c_str());
      if (v == nullptr) return 2;
      tableDirectory = *v;
    } else if (a == "--no-progress") {
      progress = false;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      err << "quornel: run: unknown option " << a << "\n";
      return 2;
    } else if (!filter) {
      filter = FilterOrSay(a, "0-9", err);
      if (!filter) return 2;
    } else {
      options.files.push_back(a);
    }
  }
  if (!filter) {
    err << "quornel: run: which filter? (quornel list shows them)\n";
    return 2;
  }
  if (options.inPlace && options.output) {
    err << "quornel: --in-place and --output exclude each other\n";
    return 2;
  }
  options.filter = *filter;
  // The dialog of filter 9 owns the terminal while it asks.
  options.progress = progress && *filter != 9 && isatty(STDERR_FILENO);
  if (const char* piece = std::getenv("QUORNEL_PIECE_UNITS")) {  // for tests of the cutting
    if (const auto n = ParseNumber(piece); n && *n > 0) options.pieceUnits = *n;
  }

  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 1;
  options.ansiCodePage = platform::GetACP();
  std::error_code ec;
  if (*filter == 9) fs::create_directories(tableDirectory, ec);
  plugin.Init(Widen(tableDirectory + "/"), Widen(global.plugin));
  if (const std::string messages = plugin.TakeMessages(); !messages.empty()) err << messages;
  const int status = Run(plugin, options, err);
  plugin.Finish();
  if (const std::string messages = plugin.TakeMessages(); !messages.empty()) err << messages;
  return status;
}

int CheckCommand(const Global& global, const std::vector<std::string>& args, std::size_t at,
                 std::ostream& out, std::ostream& err) {
  CheckOptions options;
  for (; at < args.size(); ++at) {
    const std::string& a = args[at];
    const bool takesValue =
        a == "--rule" || a == "--format" || a == "--input-encoding" || a == "--stdin-filename";
    if (takesValue && at + 1 >= args.size()) {
      err << "quornel: " << a << " needs a value\n";
      return 2;
    }
    if (a == "--rule") {
      options.rules.push_back(args[++at]);
    } else if (a == "--format") {
      const auto format = ParseCheckFormat(args[++at]);
      if (!format) {
        err << "quornel: check: unknown format " << args[at] << " (text, json, github, sarif)\n";
        return 2;
      }
      options.format = *format;
    } else if (a == "--input-encoding") {
      options.guessInput = EqualsNoCase(args[++at], "auto");
      if (options.guessInput) continue;
      const auto named = EncodingOrSay(args[at], Direction::kInput, err);
      if (!named) return 2;
      options.input = named->encoding;
      options.inputCodePage = named->codePage;
    } else if (a == "--stdin-filename") {
      options.stdinName = args[++at];
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      err << "quornel: check: unknown option " << a << "\n";
      return 2;
    } else {
      options.paths.push_back(a);
    }
  }
  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 2;
  options.codePage = platform::GetACP();
  return Check(plugin, options, out, err);
}

int RenameCommand(const Global& global, const std::vector<std::string>& args, std::size_t at,
                  std::ostream& out, std::ostream& err) {
  RenameOptions options;
  std::optional<int> filter;
  std::optional<NamedEncoding> nameEncoding;
  for (; at < args.size(); ++at) {
    const std::string& a = args[at];
    if (a == "--apply") {
      options.apply = true;
    } else if (a == "--name-encoding") {
      if (at + 1 >= args.size()) {
        err << "quornel: " << a << " needs a value\n";
        return 2;
      }
      nameEncoding = EncodingOrSay(args[++at], Direction::kInput, err);
      if (!nameEncoding) return 2;
    } else if (a.size() > 1 && a[0] == '-') {
      err << "quornel: rename: unknown option " << a << "\n";
      return 2;
    } else if (!filter) {
      filter = FilterOrSay(a, "0-8", err);
      if (!filter) return 2;
    } else {
      options.paths.push_back(a);
    }
  }
  if (!filter || options.paths.empty()) {
    err << "quornel: rename: which filter and which paths? (quornel rename nfc PATH...)\n";
    return 2;
  }
  if (*filter == 9) {
    // It asks about each character in a dialog: no way to rename a tree.
    err << "quornel: rename: filter 9 (sjis-replace) asks in a dialog; use 8 (sjis-auto)\n";
    return 2;
  }
  options.filter = *filter;
  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 2;
  if (nameEncoding) {
    options.nameEncoding = nameEncoding->encoding;
    options.nameCodePage =
        nameEncoding->encoding == Encoding::Ansi ? platform::GetACP() : nameEncoding->codePage;
  }
  return Rename(plugin, options, out, err);
}

}  // namespace

int Main(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
  Global global;
  if (const char* path = std::getenv("QUORNEL_PLUGIN"); path != nullptr && *path != '\0') {
    global.plugin = path;
  } else {
    global.plugin = DefaultPluginPath(ExecutableDirectory());
  }
  // --plugin and --codepage may stand anywhere on the line.
  std::vector<std::string> args;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const bool takesValue = given[i] == "--plugin" || given[i] == "--codepage";
    if (!takesValue) {
      args.push_back(given[i]);
      continue;
    }
    if (i + 1 >= given.size()) {
      err << "quornel: " << given[i] << " needs a value\n";
      return 2;
    }
    const std::string& value = given[++i];
    if (given[i - 1] == "--plugin") {
      global.plugin = value;
    } else if (!(global.codePage = ParseNumber(value))) {
      err << "quornel: --codepage needs a code page number such as 932\n";
      return 2;
    }
  }
  UseMimeDatabaseBesidePlugin(global.plugin);
  std::size_t at = 0;
  if (at >= args.size() || args[at] == "--help" || args[at] == "-h" || args[at] == "help") {
    (at >= args.size() ? err : out) << kUsage;
    return at >= args.size() ? 2 : 0;
  }
  const std::string& command = args[at++];
  if (command == "--version" || command == "version") return Version(global, out, err);
  if (command == "list") return List(global, out, err);
  if (command == "run") return RunCommand(global, args, at, err);
  if (command == "table") return Table(args, at, out, err);
  if (command == "check") return CheckCommand(global, args, at, out, err);
  if (command == "guess") return Guess(args, at, out, err);
  if (command == "rename") return RenameCommand(global, args, at, out, err);
  if (command == "demo") {
    PluginHost plugin;
    if (!LoadPlugin(global, plugin, err)) return 1;
    const std::string sample =
        at < args.size() ? args[at] : DefaultSamplePath(ExecutableDirectory());
    return Demo(plugin, sample, out, err);
  }
  err << "quornel: unknown command " << command << "\n" << kUsage;
  return 2;
}

}  // namespace quornel::cli
