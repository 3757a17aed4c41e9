// The language quornel speaks: its messages, help and errors go through GNU
// gettext (domain "quornel"), in the language LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG ask for, English by default. A message is written in English
// where it is said, _("..."), and put together with Format, whose {0}, {1}
// a translation may put in any order; counts go through ngettext.
#pragma once

#include <concepts>
#include <cstddef>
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
inline const char* _(const char* msgid) { return ::gettext(msgid); }
#else
// No gettext (a mingw build): English only.
inline const char* _(const char* msgid) { return msgid; }
inline const char* ngettext(const char* singular, const char* plural, unsigned long n) {
  return n == 1 ? singular : plural;
}
#endif

// The language list glibc is given in LANGUAGE when the user's locale is not
// installed: LANGUAGE when the locale (LC_ALL, LC_MESSAGES, LANG, the first
// set) is not C, else the locale; empty when none is set.
[[nodiscard]] std::string AskedLanguage(const char* language, const char* lcAll, const char* lcMessages,
                                        const char* lang);

// Chooses the language of the messages (LC_MESSAGES alone) and binds the
// catalogues under `localeDirectory`.
void StartMessages(const std::string& localeDirectory);

// Japanese when the catalogue in use is the Japanese one, else English.
[[nodiscard]] engine::Language MessageLanguage();

namespace detail {
// `pattern` with each {N} (N < count) replaced by values[N].
[[nodiscard]] std::string Fill(std::string_view pattern, const std::string* values, std::size_t count);
inline std::string Text(std::string_view text) { return std::string(text); }
template <std::integral N>
std::string Text(N n) {
  return std::to_string(n);
}
}  // namespace detail

template <typename... Args>
[[nodiscard]] std::string Format(std::string_view pattern, const Args&... args) {
  const std::string values[sizeof...(Args) + 1] = {detail::Text(args)..., std::string()};
  return detail::Fill(pattern, values, sizeof...(Args));
}

}  // namespace quornel::cli
