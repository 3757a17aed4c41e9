/*
 * The POSIX build's answer is always false, so QUORNEL_SKIP_UNDER_WINE never skips there.
 */
#include "common/under_wine.h"

namespace quornel::testing {

bool UnderWine() { return false; }

}  // namespace quornel::testing
