#include "engine/filters/lookalikes.h"

#include <algorithm>

#include "platform/text_length.h"

namespace quornel::engine {

std::vector<std::u16string> Lookalikes::For(std::u16string_view character) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::u16string key(character);
  if (const auto known = known_.find(key); known != known_.end()) return known->second;
  std::vector<std::u16string> found;
  for (const int filter : kFilters) {
    // The key is zero-terminated, as the protocol wants.
    const char16_t* result = plugin_.Execute(filter, key.c_str());
    if (plugin_.TakeFilterFailures() != 0 || result == nullptr) continue;
    std::u16string written(result, platform::TextLength(result));
    if (written != key && std::find(found.begin(), found.end(), written) == found.end()) {
      found.push_back(std::move(written));
    }
  }
  known_.emplace(key, found);
  return found;
}

}  // namespace quornel::engine
