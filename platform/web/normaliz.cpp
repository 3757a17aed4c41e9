// The normalization library (normaliz.dll) on the browser's normalization:
// NormalizeString and IsNormalizedString for the forms C, D, KC and KD, with
// the sizes, results and last-error codes the Windows library gives.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/builtin_modules.h"
#include "platform/posix/source_checks.h"
#include "platform/text_length.h"
#include "platform/web/browser_unicode.h"

namespace quornel::platform::posix {
namespace {

std::optional<NormalForm> FormOf(NORM_FORM form) {
  switch (form) {
    case NormalizationC: return NormalForm::kC;
    case NormalizationD: return NormalForm::kD;
    case NormalizationKC: return NormalForm::kKC;
    case NormalizationKD: return NormalForm::kKD;
    default: return std::nullopt;
  }
}

}  // namespace

int NormalizeString(NORM_FORM form, LPCWSTR src, int srcLength, LPWSTR dst, int dstLength) {
  const std::optional<NormalForm> to = FormOf(form);
  if (const std::optional<int> decided = StartNormalizeString(to.has_value(), src, srcLength, dst, dstLength)) {
    return *decided;
  }
  // The browser would carry a lone surrogate or a noncharacter through as if
  // it were a character; Windows refuses the text and reports where the bad
  // unit is.
  // A caller that found the text plain as it measured it has said so.
  if (const int bad = PlainTextNote::Take(src, static_cast<std::size_t>(srcLength)) ? -1
                                                                                   : FindUnnormalizable(src, srcLength);
      bad >= 0) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return -bad;
  }
  const std::u16string result =
      web::NormalizeText(*to, std::u16string_view(src, static_cast<std::size_t>(srcLength)));
  const int length = static_cast<int>(result.size());
  if (length > dstLength) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -length;
  }
  std::copy(result.begin(), result.end(), dst);
  if (length < dstLength) dst[length] = 0;
  SetLastError(ERROR_SUCCESS);
  return length;
}

BOOL IsNormalizedString(NORM_FORM form, LPCWSTR str, int length) {
  const std::optional<NormalForm> to = FormOf(form);
  if (!to || str == nullptr || length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE_;
  }
  if (length == -1) length = static_cast<int>(TextLength(str));
  if (FindUnnormalizable(str, length) >= 0) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return FALSE_;
  }
  const std::u16string_view text(str, static_cast<std::size_t>(length));
  SetLastError(ERROR_SUCCESS);
  return web::NormalizeText(*to, text) == text ? TRUE_ : FALSE_;
}

}  // namespace quornel::platform::posix
