// The languages the engine's own messages (finding descriptions, rule
// descriptions, character names) are given in, and their Japanese forms.
//
// The Japanese forms come from the same catalogue as the command line's
// (po/ja.po); the engine carries them as a table of its own (messages_ja.inc,
// made by tools/gen_engine_messages.py), so that the front ends without
// gettext (the Python module, the web build, the language server's clients)
// say the same words.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quornel::engine {

enum class Language { English, Japanese };

// Marks a message for the catalogue where it is written; Translate gives it
// in a language when it is said.
#define N_(text) text

// `english` in `language`: the catalogue's translation, or `english` itself
// where the catalogue has none.
[[nodiscard]] std::string_view Translate(std::string_view english, Language language);

// `pattern` with each {N} (N a digit below the number of values) replaced by
// values[N], so that a translation may put them in any order; any other
// brace stays as it is.
[[nodiscard]] std::string Fill(std::string_view pattern, std::span<const std::string> values);
[[nodiscard]] std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// The language a locale name ("ja_JP.UTF-8", "ja", "en-US", "C") or an
// LSP/BCP 47 tag asks for: Japanese for "ja" and its regional forms,
// English otherwise.
[[nodiscard]] Language LanguageOfLocale(std::string_view locale);

// The language GNU gettext takes from these variables (each may be null):
// LANGUAGE when the locale (LC_ALL, LC_MESSAGES, LANG, the first set and
// not empty) is not C or POSIX, else the locale; empty when none is set.
[[nodiscard]] std::string AskedLanguage(const char* language, const char* lcAll, const char* lcMessages,
                                        const char* lang);

// The Language of what AskedLanguage gives (LANGUAGE's first entry).
[[nodiscard]] Language LanguageOfEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                             const char* lang);

// LanguageOfEnvironment of this process's variables.
[[nodiscard]] Language LanguageOfThisProcess();

}  // namespace quornel::engine
