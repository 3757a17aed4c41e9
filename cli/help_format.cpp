#include "cli/help_format.h"

#include <algorithm>
#include <sstream>

#include "engine/filters/plugin_host.h"

namespace quornel::cli {

using engine::kShortNames;

namespace {

constexpr std::size_t kNameColumns = 29;  // where the descriptions of options begin

// The columns `text` (UTF-8) takes on a terminal: the East Asian wide
// blocks (kana, kanji, full-width forms) count two. Not the engine's count:
// the help is laid out before --codepage is read, and the engine's width
// asks the platform, which fixes the ANSI code page on its first call.
std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = lead;
    if (length == 3 && i + 2 < text.size()) {
      c = (char32_t{lead} & 0x0F) << 12 | (char32_t(static_cast<unsigned char>(text[i + 1])) & 0x3F) << 6 |
          (char32_t(static_cast<unsigned char>(text[i + 2])) & 0x3F);
    }
    const bool wide = (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || length == 4;
    columns += wide ? 2 : 1;
    i += length;
  }
  return columns;
}

}  // namespace

// `text` broken at spaces into lines of at most `width` columns (a longer
// word stands alone), keeping the line breaks it has.
std::string Wrap(std::string_view text, std::size_t width) {
  std::string wrapped;
  for (std::size_t at = 0;;) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    std::size_t column = 0;
    for (std::size_t w = line.find_first_not_of(' '); w != std::string_view::npos;
         w = line.find_first_not_of(' ', w)) {
      const std::size_t wordEnd = std::min(line.find(' ', w), line.size());
      const std::string_view word = line.substr(w, wordEnd - w);
      if (column > 0 && column + 1 + Columns(word) > width) {
        wrapped += '\n';
        column = 0;
      } else if (column > 0) {
        wrapped += ' ';
        ++column;
      }
      wrapped += word;
      column += Columns(word);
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
  if (!positionals.empty()) help += make_group("arguments", true, positionals);
  const auto options = app->get_options([](const CLI::Option* o) { return o->nonpositional(); });
  if (!options.empty()) help += make_group("options", false, options);
  const auto commands = app->get_subcommands([](const CLI::App* c) { return !c->get_group().empty(); });
  if (!commands.empty()) {
    help += "\ncommands:\n";
    for (const CLI::App* command : commands) help += make_subcommand(command);
  }
  if (!app->get_footer().empty()) help += "\n" + app->get_footer() + "\n";
  return help;
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string) const {
  std::string usage = "usage: quornel [--plugin PATH] [--codepage N]";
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
    description += " (not with " + make_option_name(other, false) + ")";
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
