// The help texts of quornel: CLI11's help laid out as quornel's (the usage
// line, the description, arguments, options and commands in two columns,
// then the notes), wrapped to 79 columns, and the table of filter names.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace quornel::cli {

inline constexpr std::size_t kHelpColumns = 79;  // a line of help, at most

// `text` broken at spaces, and between Japanese characters, into lines of
// at most `width` columns (a longer word stands alone), keeping the line
// breaks it has.
std::string Wrap(std::string_view text, std::size_t width);

// "  0 cp932  1 cp932-reverse ...", filters `first` to `last`, wrapped.
std::string FilterTable(int first, int last);

class HelpFormatter final : public CLI::Formatter {
 public:
  HelpFormatter();
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override;
  std::string make_usage(const CLI::App* app, std::string) const override;
  std::string make_option_name(const CLI::Option* option, bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* command) const override;
};

}  // namespace quornel::cli
