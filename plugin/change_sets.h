// The code points each filter may change, as the host extension
// QuornelFilterChangeSet hands them out (plugin/host_extensions.h says what a
// host may conclude from them).
#pragma once

#include <vector>

#include "plugin/host_extensions.h"

namespace quornel::plugin {

// The set of filter `index`, made on the first call and kept; null for a
// filter that cannot say (9) or an index that names no filter.
[[nodiscard]] const std::vector<QuornelCodePointRange>* FilterChangeSet(int index);

}  // namespace quornel::plugin
