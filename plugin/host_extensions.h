// What this plug-in offers a host beyond the protocol: its problems as text,
// its version resource, and the code points each filter may change. A host
// finds them with dlsym and does without them when they are missing.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/plugin.h"

extern "C" {

struct QuornelVersionInfo {
  std::uint16_t fileVersion[4];     // 5.0.0.2
  const char* productVersion;       // UTF-8
  const char* fileDescription;      // UTF-8
  std::uint16_t language;           // 0x0411
  std::uint16_t codePage;           // 932
};

QUORNEL_EXPORT const QuornelVersionInfo* QuornelGetVersionInfo();

// Messages about the replacement table and the dialog (one per line, UTF-8)
// gathered since the last call; the host shows them on standard error.
QUORNEL_EXPORT const char* QuornelTakeMessages();

// How many filter calls failed since the last call (each handed its input
// back unchanged, with a message), so that a host can tell the user the run
// did not succeed rather than keep the unfiltered text as if it had.
QUORNEL_EXPORT std::uint32_t QuornelTakeFilterFailures();

// One stretch of code points, both ends included.
struct QuornelCodePointRange {
  std::uint32_t first;
  std::uint32_t last;
};

// The code points filter `index` may change, as sorted, disjoint and
// non-adjacent ranges (how many in *count), made once from the tables the
// filter runs on; null (and *count 0) for filter 9, which asks a person, for
// an index that names no filter, and for NFC and NFD on Windows, whose
// platform layer has no normalization properties to make them from. Text
// that holds none of a filter's code points comes out of it as it went in.
//
// The mapping filters (0-5) and sjis-auto (8) change each code point on its
// own, whatever stands around it. NFC (6) and NFD (7) list every code point
// whose quick check is not Yes or whose canonical combining class is not 0;
// a stretch with one of them must be taken from the normalization boundary
// before it to the one after.
//
// The sets hold Unicode scalar values only. A lone surrogate is no code
// point and in no set, yet filters 0, 3, 4 and 5 drop it and sjis-auto
// converts it on its own, so a UTF-16 host must treat each lone surrogate
// as possibly changed; UTF-8 text has none. The ranges stay valid while the
// module is loaded.
QUORNEL_EXPORT const QuornelCodePointRange* QuornelFilterChangeSet(int index, std::uint32_t* count);

}  // extern "C"

namespace quornel::plugin {
// Adds one line for the host to show.
void ReportToHost(const std::string& message);
}  // namespace quornel::plugin
