// Character properties and normalization for the engine, from ICU.
#include "platform/unicode_properties.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/posix/unicode_forms.h"

namespace quornel::platform {
namespace {

const icu::Normalizer2* Instance(NormalForm form) {
  switch (form) {
    case NormalForm::kC: return posix::NormalizerFor(NormalizationC);
    case NormalForm::kD: return posix::NormalizerFor(NormalizationD);
    case NormalForm::kKC: return posix::NormalizerFor(NormalizationKC);
    case NormalForm::kKD: return posix::NormalizerFor(NormalizationKD);
  }
  return nullptr;
}

UProperty QuickCheckProperty(NormalForm form) {
  switch (form) {
    case NormalForm::kC: return UCHAR_NFC_QUICK_CHECK;
    case NormalForm::kD: return UCHAR_NFD_QUICK_CHECK;
    case NormalForm::kKC: return UCHAR_NFKC_QUICK_CHECK;
    case NormalForm::kKD: return UCHAR_NFKD_QUICK_CHECK;
  }
  return UCHAR_NFC_QUICK_CHECK;
}

}  // namespace

char32_t SimpleUppercase(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }

bool IsMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

bool IsStarter(char32_t c) { return u_getCombiningClass(static_cast<UChar32>(c)) == 0; }

bool QuickCheckYes(NormalForm form, char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), QuickCheckProperty(form)) == UNORM_YES;
}

std::optional<std::vector<std::pair<char32_t, char32_t>>> ChangeableRanges(NormalForm form) {
  // ICU makes the sets from its tables' ranges, not a code point at a time.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set;
  set.applyIntPropertyValue(QuickCheckProperty(form), UNORM_NO, status);
  icu::UnicodeSet other;
  other.applyIntPropertyValue(QuickCheckProperty(form), UNORM_MAYBE, status);
  set.addAll(other);
  other.applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, U_GC_M_MASK, status);
  set.addAll(other);
  if (U_FAILURE(status)) return std::nullopt;
  std::vector<std::pair<char32_t, char32_t>> ranges;
  ranges.reserve(static_cast<std::size_t>(set.getRangeCount()));
  for (std::int32_t r = 0; r < set.getRangeCount(); ++r) {
    ranges.emplace_back(static_cast<char32_t>(set.getRangeStart(r)), static_cast<char32_t>(set.getRangeEnd(r)));
  }
  return ranges;
}

bool HasBoundaryBefore(NormalForm form, char32_t c) {
  const icu::Normalizer2* n = Instance(form);
  return n != nullptr && n->hasBoundaryBefore(static_cast<UChar32>(c));
}

std::size_t SpanQuickCheckYes(NormalForm form, std::u16string_view text) {
  const icu::Normalizer2* n = Instance(form);
  if (n == nullptr) return 0;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString source(false, text.data(), static_cast<std::int32_t>(text.size()));
  const std::int32_t yes = n->spanQuickCheckYes(source, status);
  return U_SUCCESS(status) ? static_cast<std::size_t>(yes) : 0;
}

bool Normalize(NormalForm form, std::u16string_view text, std::u16string& out) {
  const icu::Normalizer2* n = Instance(form);
  if (n == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString source(false, text.data(), static_cast<std::int32_t>(text.size()));
  icu::UnicodeString result;
  n->normalize(source, result, status);
  if (U_FAILURE(status)) return false;
  out.assign(result.getBuffer(), static_cast<std::size_t>(result.length()));
  return true;
}

std::optional<char32_t> ComposePair(char32_t first, char32_t second) {
  const icu::Normalizer2* n = Instance(NormalForm::kC);
  if (n == nullptr) return std::nullopt;
  const UChar32 composed = n->composePair(static_cast<UChar32>(first), static_cast<UChar32>(second));
  if (composed < 0) return std::nullopt;
  return static_cast<char32_t>(composed);
}

std::string CharacterName(char32_t c) {
  char buffer[256];
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
  if (U_FAILURE(status) || length == 0) {
    status = U_ZERO_ERROR;
    length = u_charName(static_cast<UChar32>(c), U_EXTENDED_CHAR_NAME, buffer, sizeof buffer, &status);
  }
  return U_SUCCESS(status) ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace quornel::platform
