#include "cli/commands.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>

#include "cli/check.h"
#include "cli/demo.h"
#include "cli/display.h"
#include "cli/guess_input.h"
#include "cli/help_format.h"
#include "cli/i18n.h"
#include "cli/install_layout.h"
#include "cli/rename.h"
#include "cli/repair.h"
#include "cli/run.h"
#include "cli/system.h"
#include "engine/check/check_report.h"
#include "engine/codec/encoding_aliases.h"
#include "engine/codec/encoding_names.h"
#include "engine/codec/text_convert.h"
#include "engine/filters/filter_text.h"
#include "engine/filters/plugin_host.h"
#include "engine/filters/plugin_settings.h"
#include "engine/guess/encoding_guess.h"
#include "lsp/language_server.h"
#include "platform/files.h"
#include "platform/unicode_text.h"
#include "platform/winapi.h"
#include "plugin/replacement_table.h"

namespace quornel::cli {

using namespace engine;

namespace {

namespace fs = std::filesystem;

// --- What the command line says ---------------------------------------------------

struct RunLine {
  std::string filter;
  std::vector<std::string> files;
  CLI::Option* output = nullptr;
  std::string outputFile;
  bool inPlace = false;
  std::vector<std::string> inputEncodings;  // each one given, checked in turn; the last counts
  std::vector<std::string> outputEncodings;
  CLI::Option* tableDir = nullptr;
  std::string tableDirectory;
  bool noProgress = false;
  std::string errors = "best-fit";
};

struct CheckLine {
  std::vector<std::string> paths;
  std::vector<std::string> rules;
  std::vector<std::string> formats;
  std::vector<std::string> inputEncodings;
  CLI::Option* stdinName = nullptr;
  std::string stdinFilename;
  bool fix = false;
  bool diff = false;
  CLI::Option* config = nullptr;
  std::string configFile;
  bool noConfig = false;
};

struct RenameLine {
  std::string filter;
  std::vector<std::string> paths;
  bool apply = false;
  bool repair = false;
  std::vector<std::string> nameEncodings;
};

struct RepairLine {
  std::vector<std::string> files;
  CLI::Option* output = nullptr;
  std::string outputFile;
  bool inPlace = false;
  bool explain = false;
  bool diff = false;
  bool check = false;
  std::vector<std::string> inputEncodings;
  std::vector<std::string> minConfidence;
};

struct CommandLine {
  CLI::Option* plugin = nullptr;
  std::string pluginPath;
  std::vector<std::string> codePages;
  bool version = false;
  CLI::App* list = nullptr;
  CLI::App* run = nullptr;
  CLI::App* check = nullptr;
  CLI::App* rename = nullptr;
  CLI::App* repair = nullptr;
  CLI::App* table = nullptr;
  CLI::App* guess = nullptr;
  CLI::App* demo = nullptr;
  CLI::App* lsp = nullptr;
  CLI::App* help = nullptr;  // `quornel help [COMMAND]`, unlisted
  CLI::App* versionCommand = nullptr;  // `quornel version`, unlisted
  RunLine runLine;
  CheckLine checkLine;
  RenameLine renameLine;
  RepairLine repairLine;
  CLI::Option* tableDir = nullptr;
  std::string tableDirectory;
  std::vector<std::string> guessFiles;
  CLI::Option* sample = nullptr;
  std::string demoSample;
  std::string helpTopic;
};

std::string DefaultTableDirectory() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/quornel";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config/quornel";
  }
  return ".";
}

// A single value: given more than once, the last one counts.
CLI::Option* Value(CLI::App& app, const std::string& names, std::string& value, const char* type,
                   const std::string& description) {
  return app.add_option(names, value, description)
      ->type_name(type)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// A value that may be given more than once, one at a time; all are kept, in
// order (the command checks each, and for most the last one counts).
CLI::Option* Values(CLI::App& app, const std::string& names, std::vector<std::string>& values,
                    const char* type, const std::string& description) {
  return app.add_option(names, values, description)->type_name(type)->allow_extra_args(false);
}

CLI::App* Command(CLI::App& app, const std::string& name, const std::string& description) {
  CLI::App* command = app.add_subcommand(name, description);
  command->group("commands");
  return command;
}

// The help flag goes last in a command's list of options.
void EndWithHelp(CLI::App& command, const std::string& description) {
  command.set_help_flag("-h,--help", description);
}

const char* const kEncodingHelp = N_(
    "utf-8 (default), utf-16, utf-16le, utf-16be, ansi, a MIME charset name (euc-jp, "
    "iso-2022-jp, shift_jis, windows-1252, ...), also WHATWG, IANA and Python codec names "
    "(gb18030, windows-31j, sjis, uhc, euc_jp), or a code page number (cp51932 or 51932); auto "
    "reads each input in the encoding guess names for it (a file guessed on whole, a pipe or a "
    "terminal on its first 64 KiB)");

const char* const kRuleHelp = N_(
    "a rule (repeatable; default: shift_jis and mojibake): shift_jis (what the code page cannot carry as "
    "itself, with the look-alike the filters write), a filter's short name (0-8: where it would "
    "change the text), ansi (what the ANSI code page cannot show as itself), jis-charset "
    "(outside JIS X 0213:2004 and JIS X 0201), hankaku-kana (half-width katakana), "
    "spacing-marks (゛ ゜ typed after a kana that has a voiced form), mojibake (text read in the "
    "wrong encoding, with its repair, as quornel repair makes it)");

void DescribeRun(CLI::App& app, CommandLine& line) {
  RunLine& run = line.runLine;
  CLI::App& command = *(line.run = Command(
      app, "run", _("filter files (or standard input) to standard output")));
  command.add_option("FILTER", run.filter,
                     _("an index 0-9 or a short name (below); several joined by commas (nfc,jisx0208) are "
                       "applied in turn"))
      ->required();
  command.add_option("FILE", run.files, _("the files to filter (none or -: standard input)"));
  run.output = Value(command, "-o,--output", run.outputFile, "FILE",
                     _("write to FILE instead (replaced only on success; through a symbolic link, "
                       "its target)"));
  command.add_flag("-i,--in-place", run.inPlace,
                   _("replace each FILE with its filtered text; a symbolic link has the file it "
                     "points to replaced (the link stays); a file with other hard links is left "
                     "unchanged (exit status 1)"))
      ->excludes(run.output);
  Values(command, "--input-encoding", run.inputEncodings, "E", _(kEncodingHelp));
  Values(command, "--output-encoding", run.outputEncodings, "E",
         _("the same but auto; utf-16 writes a byte order mark. Characters a code page lacks are "
           "written as --errors says and named on standard error with their line and column"));
  Value(command, "--errors", run.errors, "HOW",
        _("what to write for a character the output code page lacks: best-fit (the default: what "
          "Windows writes, a look-alike or \"?\"), lookalike (the look-alike the filters write, else "
          "best fit), replace (\"?\"), or strict (stop with an error; nothing is replaced)"));
  run.tableDir = Value(command, "--table-dir", run.tableDirectory, "DIR",
                       _("where filter 9 keeps Quornel_SJIS.tbl (default: $XDG_CONFIG_HOME/quornel)"));
  command.add_flag("--no-progress", run.noProgress, _("no progress on standard error"));
  EndWithHelp(command, _("this text"));
  command.footer(std::string(_("FILTER is an index 0-9 or a short name:")) + "\n" + FilterTable(0, kFilterCount - 1));
}

void DescribeCheck(CLI::App& app, CommandLine& line) {
  CheckLine& check = line.checkLine;
  CLI::App& command = *(line.check = Command(
      app, "check",
      _("report every place a rule finds text that will break\n\n"
        "Each finding is a line, file:line:column (counted in characters), and nothing is changed "
        "unless --fix says so. Folders are walked; what git ignores and binary files are left out. "
        "Rules, code page and excluded paths come from the nearest .quornel.toml above each file "
        "unless --rule, --codepage, --config or --no-config say otherwise.\n\n"
        "Exit status 0: nothing found, 1: found, 2: error")));
  command.add_option("PATH", check.paths,
                     _("the files and folders to check (none: standard input when it is a pipe "
                       "or a file, else the current folder; -: standard input)"));
  Values(command, "--rule", check.rules, "R", _(kRuleHelp));
  Values(command, "--format", check.formats, "F",
         _("text (default), json (an object a line), github (Actions annotations), sarif (2.1.0)"));
  Values(command, "--input-encoding", check.inputEncodings, "E",
         _("as for run; auto (the default) guesses each file's encoding from its first 64 KiB"));
  check.stdinName = Value(command, "--stdin-filename", check.stdinFilename, "NAME",
                          _("the name standard input goes by in findings"));
  command.add_flag("--fix", check.fix, _("write every proposal into the files"));
  command.add_flag("--diff", check.diff,
                   _("print what --fix would change as a unified diff, writing nothing; with --fix, what it "
                     "changed"));
  check.config = Value(command, "--config", check.configFile, "FILE",
                       _("use this configuration file; none is searched for"));
  command.add_flag("--no-config", check.noConfig, _("no configuration file"))->excludes(check.config);
  EndWithHelp(command, _("this text"));
}

void DescribeRename(CLI::App& app, CommandLine& line) {
  RenameLine& rename = line.renameLine;
  CLI::App& command = *(line.rename = Command(
      app, "rename",
      _("rename the files and folders whose names FILTER changes\n\n"
        "Each PATH, and the files and folders under it, whose name FILTER changes is renamed (nfc "
        "repairs the decomposed names macOS leaves); a dry run prints old -> new unless --apply. "
        "Deepest first, never over an existing name (a clash is left alone), symbolic links "
        "renamed but not followed, no other file system entered. With --repair, no FILTER: the "
        "names that were read in the wrong encoding are repaired.\n\n"
        "Exit status 0: done, 1: a name left alone, 2: error")
#ifdef _WIN32
        + std::string("\n\n") + _("Not in the Windows build: it fails with exit status 2.")
#endif
          ));
  command.add_option("FILTER", rename.filter, _("an index 0-8 or a short name (below); none with --repair"));
  command.add_option("PATH", rename.paths, _("what to rename, with what it holds"));
  command.add_flag("--apply", rename.apply, _("rename"));
  command.add_flag("--repair", rename.repair,
                   _("instead of a filter, repair names read in the wrong encoding (a ZIP's names "
                     "extracted as CP437, names copied through a Latin-1 system; names in CP932 bytes "
                     "become UTF-8); only sure repairs are made"));
  Values(command, "--name-encoding", rename.nameEncodings, "E",
         _("read names that are not UTF-8 in E (shift_jis, euc-jp, any name run --input-encoding "
           "takes); they are written back in UTF-8"));
  EndWithHelp(command, _("this text"));
  command.footer(std::string(_("FILTER is an index 0-8 or a short name:")) + "\n" + FilterTable(0, kFilterCount - 2));
}

void DescribeRepair(CLI::App& app, CommandLine& line) {
  RepairLine& repair = line.repairLine;
  CLI::App& command = *(line.repair = Command(
      app, "repair",
      _("repair text that was read in the wrong encoding (mojibake, 文字化け)\n\n"
        "Each stretch garbled by a wrong reading (UTF-8 read as CP932: 縺薙ｓ縺ｫ縺｡縺ｯ; Shift_JIS "
        "read as Windows-1252: ‚±‚ñ‚É‚¿‚Í; EUC-JP read as CP932: ､ｳ､ｳ; ...) is read back as "
        "the bytes it was made of and decoded as they were written, when the result reads as far "
        "likelier Japanese; everything else stays as it is. Where the wrong reading lost bytes "
        "(CP932's ・), the repair is a guess and says so. The repaired text goes to standard "
        "output (UTF-8, or the UTF-16 it was read in).\n\n"
        "A ZIP archive (known by its signature) has the names of its entries repaired instead: "
        "each name stored without the UTF-8 flag that is not ASCII is read as its bytes say "
        "(CP932 most often; Info-ZIP's Unicode Path field wins) and written in UTF-8 with the "
        "flag set; the entries' data is copied byte for byte. --explain lists the names.\n\n"
        "Exit status 0: done, 1: --check found something to repair, 2: error")));
  command.add_option("FILE", repair.files, _("the files to repair (none or -: standard input)"));
  repair.output = Value(command, "-o,--output", repair.outputFile, "FILE",
                        _("write to FILE instead (replaced only on success)"));
  command.add_flag("-i,--in-place", repair.inPlace,
                   _("replace each FILE that has something to repair; a symbolic link has the file "
                     "it points to replaced; a file with other hard links is left unchanged"))
      ->excludes(repair.output);
  Values(command, "--input-encoding", repair.inputEncodings, "E",
         _("as for run (default utf-8; auto guesses each input's encoding)"));
  command.add_flag("--explain", repair.explain,
                   _("print a line per repaired stretch, FILE:LINE:COLUMN, before, after, the wrong "
                     "reading, sure or uncertain, and the confidence, a tab apart (the text goes "
                     "only to -o or -i then)"));
  CLI::Option* diff = command.add_flag("--diff", repair.diff,
                                       _("print the repair as a unified diff, writing nothing"));
  command.add_flag("--check", repair.check,
                   _("write nothing; exit status 1 when something would be repaired"))
      ->excludes(diff);
  Values(command, "--min-confidence", repair.minConfidence, "P",
         _("make only repairs at least this sure, 0-1 (default 0.5: each that is likelier than not)"));
  EndWithHelp(command, _("this text"));
}

void DescribeList(CLI::App& app, CommandLine& line) {
  line.list = Command(app, "list", _("the filters, with index, name and description"));
  EndWithHelp(*line.list, _("this text"));
}

void DescribeOthers(CLI::App& app, CommandLine& line) {
  line.table = Command(app, "table", _("the answers filter 9 remembers"));
  line.tableDir = Value(*line.table, "--table-dir", line.tableDirectory, "DIR",
                        _("where filter 9 keeps Quornel_SJIS.tbl (default: $XDG_CONFIG_HOME/quornel)"));
  EndWithHelp(*line.table, _("this text"));

  line.guess = Command(app, "guess",
                       _("the encoding of each file (or standard input)\n\n"
                         "One of utf-8, utf-16le or utf-16be with a byte order mark, shift_jis, "
                         "euc-jp, iso-2022-jp or ascii; two names, marked ambiguous, when the text "
                         "is too short to tell them apart."));
  line.guess->add_option("FILE", line.guessFiles, _("the files to read (none or -: standard input)"));
  EndWithHelp(*line.guess, _("this text"));

  line.demo = Command(app, "demo", _("each filter's effect on the bundled sample (or FILE)"));
  line.sample = line.demo->add_option("FILE", line.demoSample, _("the text to show instead of the sample"));
  EndWithHelp(*line.demo, _("this text"));

  line.lsp = Command(app, "lsp",
                     _("a language server (LSP) on standard input and output\n\n"
                       "It publishes check's findings as diagnostics while a document is edited and "
                       "offers each proposal as a quick fix; rules and code page come from the "
                       "nearest .quornel.toml above each document unless --codepage says otherwise. "
                       "Exit status 0 when the client asks to exit after shutdown, 1 otherwise."));
  // Clients start servers with --stdio; standard input and output are the
  // only transport there is.
  line.lsp->add_flag("--stdio")->description(
      _("standard input and output (the only transport, so the default)"));
  EndWithHelp(*line.lsp, _("this text"));

  // Unlisted: the words older scripts use for --help and --version.
  line.help = app.add_subcommand("help", _("the help of quornel or of COMMAND"));
  line.help->group("");
  line.help->add_option("COMMAND", line.helpTopic, _("a command"));
  line.versionCommand = app.add_subcommand("version", _("as --version"));
  line.versionCommand->group("");
}

void Describe(CLI::App& app, CommandLine& line) {
  app.formatter(std::make_shared<HelpFormatter>());
  // The options of quornel itself may also follow the command's (they pass
  // through to it), and one command is read at most, so that the words after
  // it that name a command (a file called list) are its arguments.
  app.fallthrough();
  app.require_subcommand(0, 1);
  // Options are --name and -n everywhere; on Windows CLI11 would also read
  // /name as one, and so take a path given as /tmp/a.txt for an option.
  // The commands, made below, take this from here.
  app.allow_windows_style_options(false);
#ifdef _WIN32
  line.plugin = Value(app, "--plugin", line.pluginPath, "PATH",
                      _("the plug-in to load (default: Quornel.dll beside quornel.exe, or QUORNEL_PLUGIN)"));
  Values(app, "--codepage", line.codePages, "N",
         _("the code page of check's rules and of the encoding ansi (default: the system's ANSI code "
           "page, which the plug-in's filters use whatever this says)"));
#else
  line.plugin = Value(app, "--plugin", line.pluginPath, "PATH",
                      _("the plug-in to load (default: Quornel.so beside quornel, else in the "
                        "installed tree, ../lib/quornel from quornel's folder, or QUORNEL_PLUGIN)"));
  Values(app, "--codepage", line.codePages, "N",
         _("the ANSI code page (default: 932, Shift_JIS, or QUORNEL_ACP)"));
#endif
  app.add_flag("--version", line.version, _("version of quornel and of the plug-in"));
  EndWithHelp(app, _("this text; after a command, the command's"));
  DescribeList(app, line);
  DescribeRun(app, line);
  DescribeCheck(app, line);
  DescribeRename(app, line);
  DescribeRepair(app, line);
  DescribeOthers(app, line);
  // After the commands, which would take it over as their own.
  app.footer(Wrap(_("--plugin and --codepage may also follow the command. quornel COMMAND --help "
                    "shows a command's arguments and options."),
                  kHelpColumns) +
             "\n\n" + _("FILTER is an index 0-9 or a short name:") + "\n" + FilterTable(0, kFilterCount - 1) +
             "\n\n" +
#ifdef _WIN32
             Wrap(_("The Windows build speaks English only, reads no .gitignore (check walks every "
                    "folder but .git) and has no rename."),
                  kHelpColumns));
#else
             Wrap(_("The ANSI code page is 932 (Shift_JIS) unless --codepage or QUORNEL_ACP says "
                    "otherwise."),
                  kHelpColumns));
#endif
}

// What the parser says is wrong, in the user's language: its message read
// for the names in it and said again (CLI11's own words, in English, where
// its message is none of these).
std::string ParserMessage(const CLI::ParseError& error) {
  const std::string what = error.what();
  std::smatch found;
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
      std::regex_match(what, found, std::regex("(.+) is required"))) {
    return Format(_("{0} is required"), found[1].str());
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr &&
      std::regex_match(what, found, std::regex("(\\S+) excludes (\\S+)"))) {
    return Format(_("{0} excludes {1}"), found[1].str(), found[2].str());
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr &&
      std::regex_match(what, found, std::regex("Could not convert: (\\S+) = (.*)"))) {
    // A value given to a flag (--fix=yes).
    return Format(_("Could not convert: {0} = {1}"), found[1].str(), found[2].str());
  }
  return what;
}

// A usage error from the parser: what is wrong, then where the usage is.
std::string UsageError(const CLI::App& app, const CLI::ParseError& error,
                       const std::vector<std::string>& given) {
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const CLI::App* command = chosen.empty() ? nullptr : chosen.front();
  std::string what = ParserMessage(error);
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::vector<std::string> extras = app.remaining(true);
    if (!extras.empty()) {
      const std::string& first = extras.front();
      what = Format(first.size() > 1 && first[0] == '-' ? _("unknown option {0}")
                    : command == nullptr                ? _("unknown command {0}")
                                                        : _("unexpected argument {0}"),
                    first);
    }
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && !given.empty() &&
             given.back().size() > 1 && given.back()[0] == '-') {
    // The parser takes a value whatever it looks like: one is missing only
    // when the line ends.
    what = Format(_("{0} needs a value"), given.back());
  }
  if (command == nullptr) return "quornel: " + Format(_("{0} (quornel --help shows the usage)"), what) + "\n";
  const std::string& name = command->get_name();
  return "quornel: " + name + ": " + Format(_("{0} (quornel {1} --help shows the usage)"), what, name) + "\n";
}

// --- The commands -----------------------------------------------------------------

struct Global {
  std::string plugin;
  std::optional<std::uint32_t> codePage;
};

// The charset names come from the MIME database the build and the install
// put beside Quornel.so. The platform code linked into quornel itself would
// look beside the program under the name it was started by, which has no
// directory when the shell found it on PATH; both copies of the platform
// code are pointed at the plug-in's file, so they agree.
void UseMimeDatabaseBesidePlugin(const std::string& plugin) {
  std::error_code ec;
  UseMimeDatabaseIn({Utf8Name(fs::absolute(PathOf(plugin), ec).parent_path()), ProgramDirectory()});
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}


// The filter a command's argument names, or nothing after saying so on `err`.
std::optional<int> FilterOrSay(const std::string& text, const char* indexes, std::ostream& err) {
  const std::optional<int> filter = FindFilter(text);
  if (!filter) {
    err << "quornel: "
        << Format(_("unknown filter {0} (an index {1} or a short name; quornel list shows them)"), text, indexes)
        << "\n";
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

// --input-encoding given (each checked, the last one counts): auto guesses,
// any other name is read in. False after saying why on `err`.
bool InputEncodingsOrSay(const std::vector<std::string>& names, bool& guess, Encoding& encoding,
                         std::uint32_t& codePage, std::ostream& err) {
  for (const std::string& name : names) {
    guess = EqualsNoCase(name, "auto");
    if (guess) continue;
    const auto named = EncodingOrSay(name, Direction::kInput, err);
    if (!named) return false;
    encoding = named->encoding;
    codePage = named->codePage;
  }
  return true;
}

std::optional<std::uint32_t> ParseNumber(const std::string& text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The code page quornel itself takes for "ANSI" (check's rules, the
// encoding ansi): the one given, else the plug-in's. On Windows the plug-in
// takes the system's whatever --codepage says; elsewhere --codepage is its
// too (UseAnsiCodePage).
std::uint32_t AnsiCodePage(const Global& global) { return global.codePage.value_or(platform::GetACP()); }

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

int Table(const std::string& directory, std::ostream& out, std::ostream& err) {
  const std::string path = directory + "/" + platform::NativePath(plugin::kTableFileName);
  std::string bytes;
  std::string error;
  std::error_code ec;
  const bool exists = fs::exists(PathOf(path), ec);
  if (ec) {
    err << "quornel: " << path << ": " << ec.message() << "\n";
    return 1;
  }
  if (!exists) {
    out << Format(_("{0}: no answers remembered yet"), path) << "\n";
    return 0;
  }
  if (!platform::ReadWholeFile(path, bytes, error)) {
    err << "quornel: " << error << "\n";
    return 1;
  }
  const auto entries = plugin::DecodeTableFile(bytes, platform::GetACP());
  out << Format(ngettext("{0}: {1} entry, most recently used first", "{0}: {1} entries, most recently used first",
                         entries.size()),
                path, entries.size())
      << "\n";
  for (const std::u16string& entry : entries) {
    if (entry.empty()) {
      out << "  " << _("(empty line)") << "\n";
      continue;
    }
    const std::u16string_view key(entry.data(), 1);
    const std::u16string_view replacement = std::u16string_view(entry).substr(1);
    out << "  " << CodePoints(key) << " " << Utf8ForDisplay(key) << "  ->  ";
    if (replacement.empty()) {
      out << _("(removed)") << "\n";
    } else if (replacement == key) {
      out << _("(kept as it is)") << "\n";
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
    fd = OpenToRead(file);
    if (fd < 0) {
      // Windows does not open a folder (EISDIR here); POSIX does (below).
      error = errno == EISDIR ? Format(_("{0}: is a directory"), file) : file + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat info {};
  bool ok = true;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    error = Format(_("{0}: is a directory"), file);
    ok = false;
  } else if (!GuessFromDescriptor(fd, 0, nullptr, guess, error)) {
    error = (file == "-" ? std::string(_("(standard input)")) : file) + ": " + error;
    ok = false;
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return ok;
}

int Guess(std::vector<std::string> files, std::ostream& out, std::ostream& err) {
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
    out << (file == "-" ? _("(standard input)") : file) << ": " << DescribeGuess(guess) << "\n";
  }
  return status;
}

int RunCommand(const Global& global, const RunLine& line, std::ostream& err) {
  RunOptions options;
  // FILTER, or several joined by commas, applied in turn.
  std::vector<int> filters;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.filter.find(',', at);
    const std::optional<int> one = FilterOrSay(line.filter.substr(at, comma - at), "0-9", err);
    if (!one) return 2;
    filters.push_back(*one);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  options.filter = filters.front();
  options.thenFilters.assign(filters.begin() + 1, filters.end());
  const std::optional<EncodeErrors> errors = ParseEncodeErrors(line.errors);
  if (!errors || *errors == EncodeErrors::kIgnore) {
    err << "quornel: run: " << Format(_("unknown --errors {0} (strict, lookalike, best-fit, replace)"), line.errors)
        << "\n";
    return 2;
  }
  options.errors = *errors;
  options.language = MessageLanguage();
  if (!InputEncodingsOrSay(line.inputEncodings, options.guessInput, options.input, options.inputCodePage, err)) {
    return 2;
  }
  for (const std::string& name : line.outputEncodings) {
    if (EqualsNoCase(name, "auto")) {
      err << "quornel: "
          << _("--output-encoding auto: auto is for reading (--input-encoding); name the encoding to write") << "\n";
      return 2;
    }
    const auto named = EncodingOrSay(name, Direction::kOutput, err);
    if (!named) return 2;
    options.output_encoding = named->encoding;
    options.outputCodePage = named->codePage;
  }
  if (line.output->count() > 0) options.output = line.outputFile;
  options.inPlace = line.inPlace;
  options.files = line.files;
  // The dialog of filter 9 owns the terminal while it asks.
  options.progress = !line.noProgress && !AsksTheUser(options) && IsTerminal(STDERR_FILENO);
  if (const char* piece = std::getenv("QUORNEL_PIECE_UNITS")) {  // for tests of the cutting
    if (const auto n = ParseNumber(piece); n && *n > 0) options.pieceUnits = *n;
  }
  const std::string tableDirectory =
      line.tableDir->count() > 0 ? line.tableDirectory : DefaultTableDirectory();

  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 1;
  options.ansiCodePage = AnsiCodePage(global);
  std::error_code ec;
  if (AsksTheUser(options)) fs::create_directories(PathOf(tableDirectory), ec);
  plugin.Init(platform::WidePath(tableDirectory + "/"), platform::WidePath(global.plugin));
  if (const std::string messages = plugin.TakeMessages(); !messages.empty()) err << messages;
  const int status = Run(plugin, options, err);
  plugin.Finish();
  if (const std::string messages = plugin.TakeMessages(); !messages.empty()) err << messages;
  return status;
}

int CheckCommand(const Global& global, const CheckLine& line, std::ostream& out, std::ostream& err) {
  CheckOptions options;
  options.rules = line.rules;
  options.paths = line.paths;
  for (const std::string& name : line.formats) {
    const auto format = ParseCheckFormat(name);
    if (!format) {
      err << "quornel: check: " << Format(_("unknown format {0} (text, json, github, sarif)"), name) << "\n";
      return 2;
    }
    options.format = *format;
  }
  if (!InputEncodingsOrSay(line.inputEncodings, options.guessInput, options.input, options.inputCodePage, err)) {
    return 2;
  }
  if (line.stdinName->count() > 0) options.stdinName = line.stdinFilename;
  options.fix = line.fix;
  options.diff = line.diff;
  if (line.config->count() > 0) options.config = line.configFile;
  options.noConfig = line.noConfig;
  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 2;
  options.codePage = AnsiCodePage(global);
  options.codePageChosen = global.codePage.has_value();
  return Check(plugin, options, out, err);
}

int RepairCommand(const RepairLine& line, std::ostream& out, std::ostream& err) {
  RepairOptions options;
  options.files = line.files;
  if (line.output->count() > 0) options.output = line.outputFile;
  options.inPlace = line.inPlace;
  options.explain = line.explain;
  options.diff = line.diff;
  options.check = line.check;
  if (!InputEncodingsOrSay(line.inputEncodings, options.guessInput, options.input, options.inputCodePage, err)) {
    return 2;
  }
  for (const std::string& given : line.minConfidence) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(given.c_str(), &end);
    if (given.empty() || errno != 0 || *end != '\0' || !(value >= 0 && value <= 1)) {
      err << "quornel: repair: " << Format(_("--min-confidence needs a number from 0 to 1, not {0}"), given) << "\n";
      return 2;
    }
    options.minConfidence = value;
  }
  options.ansiCodePage = platform::GetACP();
  return Repair(options, out, err);
}

int RenameCommand(const Global& global, const RenameLine& line, std::ostream& out, std::ostream& err) {
  RenameOptions options;
  if (line.repair) {
    // No filter: every word is a path.
    options.repair = true;
    options.apply = line.apply;
    if (!line.filter.empty()) options.paths.push_back(line.filter);
    options.paths.insert(options.paths.end(), line.paths.begin(), line.paths.end());
    if (options.paths.empty()) {
      err << "quornel: rename: "
          << Format(_("{0} (quornel {1} --help shows the usage)"), _("--repair needs a PATH"), "rename") << "\n";
      return 2;
    }
    PluginHost plugin;
    if (!LoadPlugin(global, plugin, err)) return 2;
    return Rename(plugin, options, out, err);
  }
  if (line.filter.empty() || line.paths.empty()) {
    err << "quornel: rename: "
        << Format(_("{0} (quornel {1} --help shows the usage)"),
                  Format(_("{0} is required"), line.filter.empty() ? "FILTER" : "PATH"), "rename")
        << "\n";
    return 2;
  }
  const std::optional<int> filter = FilterOrSay(line.filter, "0-8", err);
  if (!filter) return 2;
  std::optional<NamedEncoding> nameEncoding;
  for (const std::string& name : line.nameEncodings) {
    nameEncoding = EncodingOrSay(name, Direction::kInput, err);
    if (!nameEncoding) return 2;
  }
  if (*filter == 9) {
    // It asks about each character in a dialog: no way to rename a tree.
    err << "quornel: rename: " << _("filter 9 (sjis-replace) asks in a dialog; use 8 (sjis-auto)") << "\n";
    return 2;
  }
  options.filter = *filter;
  options.paths = line.paths;
  options.apply = line.apply;
  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 2;
  if (nameEncoding) {
    options.nameEncoding = nameEncoding->encoding;
    options.nameCodePage =
        nameEncoding->encoding == Encoding::Ansi ? AnsiCodePage(global) : nameEncoding->codePage;
  }
  return Rename(plugin, options, out, err);
}

int DemoCommand(const Global& global, const std::string& sample, std::ostream& out, std::ostream& err) {
  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 1;
  return Demo(plugin, sample, out, err);
}

int LspCommand(const Global& global, std::ostream& err) {
  PluginHost plugin;
  if (!LoadPlugin(global, plugin, err)) return 1;
  lsp::ServerOptions options;
  options.codePage = AnsiCodePage(global);
  options.codePageChosen = global.codePage.has_value();
  return lsp::Serve(plugin, options, STDIN_FILENO, STDOUT_FILENO, err);
}

int Dispatch(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
  CLI::App app(_("quornel runs the filters of the Quornel plug-in over text files: CP932 and JIS X "
                 "0208/0213 mapping fixes, Unicode normalization and Shift_JIS fixes."),
               "quornel");
  CommandLine line;
  Describe(app, line);
  // The parser takes the words last first.
  std::vector<std::string> words(given.rbegin(), given.rend());
  try {
    app.parse(words);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << UsageError(app, error, given);
    return 2;
  }

  Global global;
  if (line.plugin->count() > 0) {
    global.plugin = line.pluginPath;
  } else if (const char* path = std::getenv("QUORNEL_PLUGIN"); path != nullptr && *path != '\0') {
    global.plugin = path;
  } else {
    global.plugin = DefaultPluginPath(ProgramDirectory());
  }
  for (const std::string& codePage : line.codePages) {
    if (!(global.codePage = ParseNumber(codePage))) {
      err << "quornel: " << Format(_("--codepage needs a code page number such as 932, not {0}"), codePage) << "\n";
      return 2;
    }
  }
  UseMimeDatabaseBesidePlugin(global.plugin);

  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const CLI::App* command = chosen.empty() ? nullptr : chosen.front();
  if (line.version || command == line.versionCommand) return Version(global, out, err);
  if (command == nullptr) {
    err << app.help();
    return 2;
  }
  if (command == line.help) {
    if (line.helpTopic.empty()) {
      // app.help() would show the help of the command chosen, help.
      out << app.get_formatter()->make_help(&app, "quornel", CLI::AppFormatMode::Normal);
      return 0;
    }
    const auto topics = app.get_subcommands([&line](const CLI::App* c) {
      return !c->get_group().empty() && c->get_name() == line.helpTopic;
    });
    if (topics.empty()) {
      err << "quornel: "
          << Format(_("{0} (quornel --help shows the usage)"), Format(_("unknown command {0}"), line.helpTopic))
          << "\n";
      return 2;
    }
    out << topics.front()->help("quornel");
    return 0;
  }
  if (command == line.list) return List(global, out, err);
  if (command == line.run) return RunCommand(global, line.runLine, err);
  if (command == line.check) return CheckCommand(global, line.checkLine, out, err);
  if (command == line.rename) return RenameCommand(global, line.renameLine, out, err);
  if (command == line.repair) return RepairCommand(line.repairLine, out, err);
  if (command == line.table) {
    return Table(line.tableDir->count() > 0 ? line.tableDirectory : DefaultTableDirectory(), out, err);
  }
  if (command == line.guess) return Guess(line.guessFiles, out, err);
  if (command == line.demo) {
    const std::string sample =
        line.sample->count() > 0 ? line.demoSample : DefaultSamplePath(ProgramDirectory());
    return DemoCommand(global, sample, out, err);
  }
  if (command == line.lsp) return LspCommand(global, err);
  err << "quornel: " << Format(_("{0}: not a command"), command->get_name()) << "\n";
  return 2;
}

}  // namespace

int Main(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
  // The commands report their own failures; the parser and the library
  // throw, and nothing may leave Main unsaid.
  try {
    return Dispatch(given, out, err);
  } catch (const std::exception& e) {
    out.flush();
    err << "quornel: " << e.what() << "\n";
  } catch (...) {
    err << "quornel: " << _("unexpected failure") << "\n";
  }
  return 1;
}

}  // namespace quornel::cli
