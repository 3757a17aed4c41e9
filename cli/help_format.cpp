#include "cli/help_format.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "cli/i18n.h"
#include "engine/filters/plugin_host.h"

namespace quornel::cli {

using engine::kShortNames;

namespace {

constexpr std::size_t kNameColumns = 29;  // where the descriptions of options begin

// The code point at `text[i]` (UTF-8) and the bytes it takes.
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + length > text.size()) {
    length = 1;
    return lead;
  }
  if (length == 1) return lead;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

// The East Asian wide blocks (kana, kanji, full-width forms, and what lies
// beyond the BMP), which take two columns on a terminal.
bool Wide(char32_t c) {
  return (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFF60) || c >= 0x10000;
}

// The columns `text` (UTF-8) takes on a terminal: the East Asian wide
// blocks count two. Not the engine's count: the help is laid out before
// --codepage is read, and the engine's width asks the platform, which fixes
// the ANSI code page on its first call.
std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) columns += Wide(Decode(text, i, length)) ? 2 : 1;
  return columns;
}

// Japanese has no spaces between words: a line may break between two
// characters where either is wide, except before a closing mark or a small
// kana (、。）」ッ ...) and after an opening one (（「 ...), as Japanese is set.
bool NoBreakBefore(char32_t c) {
  static constexpr std::u32string_view kClosing =
      U"、。，．・：；？！ー）」』】〕〉》〙〗’”ゝゞヽヾ々〻ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ…‥〜～"
      U",.:;!?)]}%";
  return kClosing.find(c) != std::u32string_view::npos;
}

bool NoBreakAfter(char32_t c) {
  static constexpr std::u32string_view kOpening = U"（「『【〔〈《〘〖‘“([{";
  return kOpening.find(c) != std::u32string_view::npos;
}

// `word` (no spaces) cut where a line may break inside it; a word of no
// wide character is whole.
std::vector<std::string_view> Pieces(std::string_view word) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  char32_t previous = 0;
  for (std::size_t i = 0, length = 0; i < word.size(); i += length) {
    const char32_t c = Decode(word, i, length);
    if (i > 0 && (Wide(previous) || Wide(c)) && !NoBreakBefore(c) && !NoBreakAfter(previous)) {
      pieces.push_back(word.substr(start, i - start));
      start = i;
    }
    previous = c;
  }
  pieces.push_back(word.substr(start));
  return pieces;
}

}  // namespace

// `text` broken at spaces, and between Japanese characters, into lines of at
// most `width` columns (a longer word stands alone), keeping the line
// breaks it has.
std::string Wrap(std::string_view text, std::size_t width) {
  std::string wrapped;
  for (std::size_t at = 0;;) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    std::size_t column = 0;
    for (std::size_t w = line.find_first_not_of(' '); w != std::string_view::npos;
         w = line.find_first_not_of(' ', w)) {
      const std::size_t wordEnd = std::min(line.find(' ', w), line.size());
      bool spaced = column > 0;  // a space stands before the word's first piece
      for (const std::string_view piece : Pieces(line.substr(w, wordEnd - w))) {
        const std::size_t needed = (spaced ? 1 : 0) + Columns(piece);
        if (column > 0 && column + needed > width) {
          wrapped += '\n';
          column = 0;
        } else if (spaced) {
          wrapped += ' ';
          ++column;
        }
        wrapped += piece;
        column += Columns(piece);
        spaced = false;
      }
      w = wordEnd;
    }
    if (end == text.size()) return wrapped;
    wrapped += '\n';
    at = end + 1;
  }
}

// "  0 cp932  1 cp932-reverse ...", `first` to `last`, wrapped.
std::string FilterTable(int first, int last) {
  std::string table = "  ";
  std::size_t column = 2;
  for (int i = first; i <= last; ++i) {
    const std::string item = std::to_string(i) + " " + kShortNames[i];
    if (column > 2 && column + 2 + item.size() > kHelpColumns) {
      table += "\n  ";
      column = 2;
    } else if (column > 2) {
      table += "  ";
      column += 2;
    }
    table += item;
    column += item.size();
  }
  return table;
}

// quornel's help: the usage line, what the command does, its arguments, its
// options and its commands in two columns, then its notes.
HelpFormatter::HelpFormatter() { column_width(kNameColumns); }


std::string HelpFormatter::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
  std::string help = make_usage(app, "") + "\n" +
                     Wrap(app->get_description(), kHelpColumns) + "\n";
  const auto positionals = app->get_options([](const CLI::Option* o) { return o->get_positional(); });
  if (!positionals.empty()) help += make_group(_("arguments"), true, positionals);
  const auto options = app->get_options([](const CLI::Option* o) { return o->nonpositional(); });
  if (!options.empty()) help += make_group(_("options"), false, options);
  const auto commands = app->get_subcommands([](const CLI::App* c) { return !c->get_group().empty(); });
  if (!commands.empty()) {
    help += "\n" + std::string(_("commands")) + ":\n";
    for (const CLI::App* command : commands) help += make_subcommand(command);
  }
  if (!app->get_footer().empty()) help += "\n" + app->get_footer() + "\n";
  return help;
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string) const {
  // TRANSLATORS: the start of "usage: quornel [--plugin PATH] ...".
  std::string usage = std::string(_("usage:")) + " quornel [--plugin PATH] [--codepage N]";
  if (app->get_parent() == nullptr) return usage + " COMMAND [ARGS...]\n";
  usage += " " + app->get_name();
  const auto options = app->get_options([app](const CLI::Option* o) {
    return o->nonpositional() && o != app->get_help_ptr();
  });
  if (!options.empty()) usage += " [OPTIONS]";
  for (const CLI::Option* positional :
       app->get_options([](const CLI::Option* o) { return o->get_positional(); })) {
    usage += " " + make_option_usage(positional);
  }
  return usage + "\n";
}

// "-o, --output", the names a user types.
std::string HelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
  if (positional) return option->get_name(true, false);
  std::string name;
  for (const std::string& s : option->get_snames()) name += (name.empty() ? "-" : ", -") + s;
  for (const std::string& l : option->get_lnames()) name += (name.empty() ? "--" : ", --") + l;
  return name;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  if (option->get_positional() || option->get_type_size() == 0) return "";
  return " " + option->get_type_name();
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
  std::string description = option->get_description();
  for (const CLI::Option* other : option->get_excludes()) {
    description += Format(_(" (not with {0})"), make_option_name(other, false));
  }
  return Wrap(description, kHelpColumns - kNameColumns);
}

// A command in the list of commands: the first paragraph of its description.
std::string HelpFormatter::make_subcommand(const CLI::App* command) const {
  const std::string& description = command->get_description();
  std::ostringstream out;
  CLI::detail::format_help(out, command->get_name(),
                           Wrap(description.substr(0, description.find("\n\n")),
                                kHelpColumns - kNameColumns),
                           column_width_);
  return out.str();
}

}  // namespace quornel::cli
