// LCMAP_SORTKEY on ICU's collator for the locale. The bytes are ICU's, not
// Windows': keys compare (as byte strings, up to their zero byte) the way the
// locale orders the texts, which is all a caller may rely on.
#include <unicode/ucol.h>

#include <memory>

#include "platform/posix/locale_mapping.h"

namespace quornel::platform::posix {

std::optional<std::vector<std::uint8_t>> SortKey(const MappingLocale& locale,
                                                 std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UCollator, decltype(&ucol_close)> collator(
      ucol_open(locale.icuName.c_str(), &status), &ucol_close);
  if (U_FAILURE(status) || collator == nullptr) return std::nullopt;
  // Windows' keys tell texts apart that differ only in kana type or width
  // (あ ア ｱ), unless NORM_IGNOREKANATYPE or NORM_IGNOREWIDTH says otherwise.
  // ICU's Japanese rules put those differences on the fourth level or leave
  // them to the identical level, both beyond its default strength.
  ucol_setStrength(collator.get(), UCOL_IDENTICAL);
  const auto length = static_cast<std::int32_t>(text.size());
  // Asked with no buffer, ICU gives the full size, the zero byte included.
  const std::int32_t size = ucol_getSortKey(collator.get(), text.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::vector<std::uint8_t> key(static_cast<std::size_t>(size));
  if (ucol_getSortKey(collator.get(), text.data(), length, key.data(), size) != size) {
    return std::nullopt;
  }
  return key;
}

}  // namespace quornel::platform::posix
