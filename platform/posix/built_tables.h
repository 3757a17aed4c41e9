// Byte tables for the code pages the vendor files do not cover, built once at
// first use and kept for the life of the process. They have the shape of the
// generated tables, so MultiByteToWideChar, WideCharToMultiByte and GetCPInfo
// treat them alike.
#pragma once

#include "tables/codepages/codepage_table.h"

namespace quornel::platform::detail {

// FindBuiltTable returns the table of `codePage`, or null when no table is
// built for it (or ICU lacks the mapping it is built from).
[[nodiscard]] const codepages::CodePageTable* FindBuiltTable(unsigned codePage);

}  // namespace quornel::platform::detail
