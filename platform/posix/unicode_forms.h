// The ICU normalizers behind the normalization library and the folding call;
// the checks on source text both of them need are in source_checks.h.
#pragma once

#include <unicode/normalizer2.h>

#include "platform/posix/source_checks.h"
#include "platform/winapi.h"

namespace quornel::platform::posix {

// The ICU instance for one of the four forms, or null for any other form
// number (and should ICU's data fail to load).
const icu::Normalizer2* NormalizerFor(NORM_FORM form);

}  // namespace quornel::platform::posix
