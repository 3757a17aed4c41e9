// Charset names from the platform's MIME database.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/winapi.h"
#include "textunits/charsets.h"

namespace pf = quornel::platform;

namespace {

constexpr std::u16string_view kCodepageKey = u"\\Mime\\Database\\Codepage\\";
constexpr std::u16string_view kCharsetKey = u"\\Mime\\Database\\Charset\\";

// Names compare without regard to case in the user's locale, by the
// platform's linguistic comparison; the sort and the search share it, so the
// binary search sees one order. Should the locale have no collator, the
// ordinal rule without case stands in, so the order stays total.
int Compare(const std::u16string& a, const std::u16string& b) {
  const int al = static_cast<int>(a.size()), bl = static_cast<int>(b.size());
  int order = pf::CompareStringW(pf::LOCALE_USER_DEFAULT, pf::NORM_IGNORECASE, a.data(), al,
                                 b.data(), bl);
  if (order == 0) order = pf::CompareStringOrdinal(a.data(), al, b.data(), bl, pf::TRUE_);
  return order - pf::CSTR_EQUAL;
}

// The low 16 bits of the key's InternetEncoding, 0 when it has none.
std::uint16_t InternetEncoding(const pf::RegistryReader& registry) {
  if (!registry.ValueExists(u"InternetEncoding")) return 0;
  return static_cast<std::uint16_t>(registry.ReadInteger(u"InternetEncoding") & 0xFFFF);
}

}  // namespace

UnicodeString TuCodePageToCharset(std::uint16_t codePage) {
  pf::RegistryReader registry(pf::HKEY_CLASSES_ROOT);
  const std::u16string path = std::u16string(kCodepageKey) + [&] {
    std::u16string digits;
    for (const char c : std::to_string(codePage)) digits.push_back(static_cast<char16_t>(c));
    return digits;
  }();
  if (!registry.KeyExists(path) || !registry.OpenKeyReadOnly(path)) return {};
  if (!registry.ValueExists(u"WebCharset")) return {};
  return registry.ReadString(u"WebCharset");
}

std::uint16_t TuCharsetToCodepage(const UnicodeString& charset) {
  if (charset.empty()) return 0;
  pf::RegistryReader registry(pf::HKEY_CLASSES_ROOT);
  std::vector<std::u16string> names;
  if (registry.OpenKeyReadOnly(kCharsetKey)) names = registry.GetKeyNames();
  registry.CloseKey();

  const auto less = [](const std::u16string& a, const std::u16string& b) {
    return Compare(a, b) < 0;
  };
  std::sort(names.begin(), names.end(), less);
  const auto found = std::lower_bound(names.begin(), names.end(), charset, less);
  if (found == names.end() || Compare(*found, charset) != 0) return 0;

  // The key as the registry stores its name, which may differ in case.
  if (!registry.OpenKeyReadOnly(std::u16string(kCharsetKey) + *found)) return 0;
  if (registry.ValueExists(u"InternetEncoding")) return InternetEncoding(registry);
  const std::u16string alias =
      registry.ValueExists(u"AliasForCharset") ? registry.ReadString(u"AliasForCharset") : u"";
  registry.CloseKey();
  if (alias.empty()) return 0;

  // One hop only, to the alias exactly as stored: an alias of an alias gives
  // 0, so a loop in the database cannot make this run forever.
  if (!registry.OpenKeyReadOnly(std::u16string(kCharsetKey) + alias)) return 0;
  return InternetEncoding(registry);
}
