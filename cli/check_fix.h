// What `quornel check --fix` and `--diff` make of a file: each place's
// proposal written over the place's bytes, every other byte as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/check/check_rules.h"
#include "engine/codec/text_codec.h"

namespace quornel::cli {

struct FixResult {
  std::string bytes;          // the file as fixed (equal to the input when nothing was)
  std::size_t fixed = 0;      // places written
  std::size_t noProposal = 0; // places no rule proposes anything for
  std::size_t notCarried = 0; // places whose proposal the file's encoding cannot carry
  std::vector<std::size_t> left;  // indices of the findings still standing, in order
  std::string error;          // not empty: the file cannot be fixed in place, and `bytes` is the input
};

// `bytes` is the whole file; its first `prefix` bytes (a byte order mark)
// are kept; the rest decoded in `encoding` to `text`, in which `findings`
// (Scan's, in order) lie. The speaker of each place (GroupByPlace) writes
// its proposal. A byte outside the places' bytes never changes: each
// place's bytes are found by the length its characters take in the
// encoding, and the fixed file is decoded again and compared with the text
// it must hold; when it does not (an encoding with shift states, whose
// escape sequences would move), nothing is fixed.
FixResult FixFile(std::string_view bytes, std::size_t prefix, engine::Encoding encoding, std::uint32_t codePage,
                  std::u16string_view text, const std::vector<engine::CheckFinding>& findings,
                  const std::vector<std::string>& ruleNames);

// A unified diff (3 lines of context) from `before` to `after`, which have
// the same lines but for what changed inside them; lines end at LF bytes
// (`utf16`: both are UTF-16 of that byte order, shown as UTF-8). Empty when
// they are equal.
std::string UnifiedDiff(const std::string& name, std::string_view before, std::string_view after,
                        engine::Encoding encoding);

}  // namespace quornel::cli
