#include "platform/posix/unicode_forms.h"

namespace quornel::platform::posix {
namespace {

// ICU owns the instances; one stays null if its data cannot be loaded.
const icu::Normalizer2* Fetch(const icu::Normalizer2* (*get)(UErrorCode&)) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* instance = get(status);
  return U_SUCCESS(status) ? instance : nullptr;
}

}  // namespace

const icu::Normalizer2* NormalizerFor(NORM_FORM form) {
  static const icu::Normalizer2* const forms[] = {
      Fetch(icu::Normalizer2::getNFCInstance), Fetch(icu::Normalizer2::getNFDInstance),
      Fetch(icu::Normalizer2::getNFKCInstance), Fetch(icu::Normalizer2::getNFKDInstance)};
  switch (form) {
    case NormalizationC: return forms[0];
    case NormalizationD: return forms[1];
    case NormalizationKC: return forms[2];
    case NormalizationKD: return forms[3];
    default: return nullptr;
  }
}

}  // namespace quornel::platform::posix
