#include "cli/i18n.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>

namespace quornel::cli {

#ifdef QUORNEL_HAVE_GETTEXT
namespace {

// The locale gettext takes for English as written, whatever LANGUAGE says.
bool IsCLocale(std::string_view name) { return name == "C" || name == "POSIX"; }

}  // namespace
#endif

void StartMessages(const std::string& localeDirectory) {
#ifdef QUORNEL_HAVE_GETTEXT
  if (std::setlocale(LC_MESSAGES, "") == nullptr) {
    // The locale asked for is not installed: the C library would say
    // everything in English, its own messages (strerror) too.
    const std::string asked = AskedLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                            std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    if (!asked.empty() && !IsCLocale(asked) &&
        (std::setlocale(LC_MESSAGES, "C.UTF-8") != nullptr || std::setlocale(LC_MESSAGES, "C.utf8") != nullptr)) {
      ::setenv("LANGUAGE", asked.c_str(), 1);
    }
  }
  ::bindtextdomain(kTextDomain, localeDirectory.c_str());
  ::bind_textdomain_codeset(kTextDomain, "UTF-8");
  ::textdomain(kTextDomain);  // for ngettext, which asks the default domain
  // The C library's own messages (strerror's), which quornel's quote, in
  // UTF-8 as well: in LC_CTYPE's C locale they would come as "?"s.
  ::bind_textdomain_codeset("libc", "UTF-8");
#else
  (void)localeDirectory;
#endif
}

engine::Language MessageLanguage() {
#ifdef QUORNEL_HAVE_GETTEXT
  // The empty message's translation is the catalogue's header, which names
  // its language ("Language: ja\n"); with no catalogue it is "" itself.
  // (Not a literal here, which xgettext would take for a message.)
  static constexpr char kHeader[] = "";
  const std::string_view header = ::dgettext(kTextDomain, kHeader);
  constexpr std::string_view kField = "Language: ";
  for (std::size_t line = 0; line < header.size();) {
    const std::size_t end = std::min(header.find('\n', line), header.size());
    if (const std::string_view field = header.substr(line, end - line); field.starts_with(kField)) {
      return engine::LanguageOfLocale(field.substr(kField.size()));
    }
    line = end + 1;
  }
#endif
  return engine::Language::English;
}


}  // namespace quornel::cli
