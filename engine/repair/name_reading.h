// How a name stored in bytes without a word on their encoding reads: a ZIP
// entry's name without the UTF-8 flag, a file name copied through a system
// that kept the bytes. Japanese Windows writes such names in CP932; other
// tools in UTF-8; DOS and Western Windows in CP437.
#pragma once

#include <optional>
#include <string_view>

#include "engine/repair/zip_names.h"

namespace quornel::engine::repair {

// The name as UTF-8 and the encoding it was read in ("UTF-8", "CP932",
// "EUC-JP", "CP437"): valid UTF-8 is UTF-8; of CP932 and EUC-JP the one
// the encoding guess finds likelier Japanese, when either reads it; what
// neither reads, CP437, which reads every byte. Nullopt for an all-ASCII
// name, which reads alike in all of them.
[[nodiscard]] std::optional<NameReading> ReadStoredName(std::string_view raw);

}  // namespace quornel::engine::repair
