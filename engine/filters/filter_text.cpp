#include "engine/filters/filter_text.h"

#include <algorithm>

#include "engine/pipeline/chunker.h"
#include "platform/text_length.h"

namespace quornel::engine {
namespace {

// What a run hands the plug-in at once, and the line it cuts inside.
constexpr std::size_t kPieceUnits = 1 << 16;

}  // namespace

std::optional<int> FindFilter(std::string_view name) {
  for (int i = 0; i < static_cast<int>(kFilterCount); ++i) {
    if (name == kShortNames[i] || name == std::to_string(i)) return i;
  }
  return std::nullopt;
}

bool FilterText(PluginHost& plugin, int filter, std::u16string_view text, std::u16string& out,
                std::string& error) {
  bool failed = false;
  Chunker chunker(kPieceUnits, kPieceUnits, [&](std::u16string_view piece) {
    const char16_t* result = plugin.Execute(filter, piece.data());
    if (plugin.TakeFilterFailures() != 0 || result == nullptr) {
      error = "filter " + std::to_string(filter) + " failed";
      failed = true;
      return false;
    }
    out.append(result, platform::TextLength(result));
    return true;
  });
  out.reserve(out.size() + text.size());
  for (;;) {
    const std::size_t nul = text.find(u'\0');
    std::u16string_view segment = text.substr(0, nul);
    // A block at a time, so the chunker holds no more than a piece or two.
    while (!segment.empty()) {
      const std::size_t take = std::min(segment.size(), kPieceUnits);
      chunker.Buffer().append(segment.substr(0, take));
      segment.remove_prefix(take);
      if (!chunker.Flush()) return false;
    }
    if (!chunker.Finish()) return false;
    if (nul == std::u16string_view::npos) break;
    out.push_back(u'\0');
    text.remove_prefix(nul + 1);
  }
  return !failed;
}

}  // namespace quornel::engine
