#include "engine/text/messages.h"

#include <algorithm>
#include <cctype>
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

std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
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

Language LanguageOfEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                               const char* lang) {
  std::string_view locale;
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale.empty() || locale == "C" || locale == "POSIX") return Language::English;
  if (language != nullptr && *language != '\0') {
    const std::string_view list = language;
    return LanguageOfLocale(list.substr(0, list.find(':')));
  }
  return LanguageOfLocale(locale);
}

}  // namespace quornel::engine
