#include "engine/text/messages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace quornel::engine {
namespace {

struct Translation {
  std::string_view english;
  std::string_view japanese;
};

constexpr Translation kJapanese[] = {
#include "engine/text/messages_ja.inc"
    {"", ""},  // keeps the array from being empty before the catalogue has entries
};

}  // namespace

std::string_view Translate(std::string_view english, Language language) {
  if (language != Language::Japanese || english.empty()) return english;
  const auto* end = std::end(kJapanese) - 1;
  const auto* found = std::lower_bound(std::begin(kJapanese), end, english,
                                       [](const Translation& t, std::string_view v) { return t.english < v; });
  return found != end && found->english == english ? found->japanese : english;
}

namespace {

template <typename Values>
std::string FillWith(std::string_view pattern, const Values& values) {
  std::string filled;
  filled.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '9' &&
        pattern[i + 2] == '}' && static_cast<std::size_t>(pattern[i + 1] - '0') < values.size()) {
      filled += values.begin()[pattern[i + 1] - '0'];
      i += 2;
    } else {
      filled += c;
    }
  }
  return filled;
}

bool Given(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string Fill(std::string_view pattern, std::span<const std::string> values) { return FillWith(pattern, values); }

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  return FillWith(pattern, values);
}

Language LanguageOfLocale(std::string_view locale) {
  // "ja", "ja_JP.UTF-8", "ja-JP", "ja@...": the language is what comes
  // before the first separator.
  const std::size_t end = locale.find_first_of("_-.@:");
  std::string_view language = locale.substr(0, end);
  if (language.size() == 2 && std::tolower(static_cast<unsigned char>(language[0])) == 'j' &&
      std::tolower(static_cast<unsigned char>(language[1])) == 'a') {
    return Language::Japanese;
  }
  return Language::English;
}

std::string AskedLanguage(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
  const char* locale = Given(lcAll) ? lcAll : Given(lcMessages) ? lcMessages : Given(lang) ? lang : nullptr;
  if (locale == nullptr) return "";
  // Under the C locale gettext reads no LANGUAGE.
  const std::string_view name = locale;
  if (name == "C" || name == "POSIX") return locale;
  return Given(language) ? language : locale;
}

Language LanguageOfEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                               const char* lang) {
  // LanguageOfLocale stops at the ':' after LANGUAGE's first entry.
  return LanguageOfLocale(AskedLanguage(language, lcAll, lcMessages, lang));
}

Language LanguageOfThisProcess() {
  return LanguageOfEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                               std::getenv("LANG"));
}

}  // namespace quornel::engine
