// The language quornel speaks: its messages, help and errors go through GNU
// gettext (text domain "quornel", catalogues from po/), in the language
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG ask for, as in every GNU program;
// English, the messages as written, by default and wherever no catalogue is
// found.
//
// A message is written in English where it is said, _("..."), or, where a
// count decides its form, ngettext("...", "...", n); one kept in a table is
// marked N_("...") (engine/text/messages.h) and given to _() where it is
// said. Values go in through Format's {0}, {1}, ..., which a translation
// may put in the order its language needs.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/text/messages.h"  // N_, Language

#if __has_include(<libintl.h>)
#include <libintl.h>
#define QUORNEL_HAVE_GETTEXT 1
#endif

namespace quornel::cli {

inline constexpr char kTextDomain[] = "quornel";

#ifdef QUORNEL_HAVE_GETTEXT
[[nodiscard]] inline const char* _(const char* msgid) { return ::dgettext(kTextDomain, msgid); }
#else
// No gettext (a mingw build): English only.
[[nodiscard]] inline const char* _(const char* msgid) { return msgid; }
[[nodiscard]] inline const char* ngettext(const char* singular, const char* plural, unsigned long n) {
  return n == 1 ? singular : plural;
}
#endif

using engine::AskedLanguage;

// Chooses the language of the messages and binds the catalogues under
// `localeDirectory` (DefaultLocaleDirectory). Called once, before anything
// is said. Only LC_MESSAGES comes from the environment (numbers and
// character classes stay as they are), and translations come in UTF-8
// whatever LC_CTYPE is.
//
// Where the locale asked for is not installed (a fresh Debian has C.UTF-8
// alone), the C library would say everything in English: the language is
// then taken from the variables here, messages are given in C.UTF-8, and
// LANGUAGE names the language, which the C library reads in any locale but
// C itself.
void StartMessages(const std::string& localeDirectory);

// Japanese when the catalogue in use is the Japanese one, else English (for
// the engine's own messages, which it translates itself).
[[nodiscard]] engine::Language MessageLanguage();

namespace detail {
inline std::string Text(std::string_view text) { return std::string(text); }
template <std::integral N>
  requires(!std::same_as<N, char>)  // a char is text, not its code
std::string Text(N n) {
  return std::to_string(n);
}
}  // namespace detail

// `pattern` with {0}, {1}, ... replaced by the values given, in the order
// given (a number in decimal); any other brace stays as it is.
template <typename... Args>
[[nodiscard]] std::string Format(std::string_view pattern, const Args&... args) {
  const std::string values[sizeof...(Args) + 1] = {detail::Text(args)..., std::string()};
  return engine::Fill(pattern, std::span<const std::string>(values, sizeof...(Args)));
}

}  // namespace quornel::cli
