#include "engine/filters/lookalikes.h"

#include <algorithm>


namespace quornel::engine {

std::vector<std::u16string> Lookalikes::For(std::u16string_view character, std::span<const int> filters) {
  const std::u16string key(character);
  auto& known = known_[key];
  std::vector<std::u16string> found;
  for (const int filter : filters) {
    std::optional<std::u16string>& written = known[static_cast<std::size_t>(filter)];
    if (!written) {
      // The key is zero-terminated, as the protocol wants. A filter that
      // fails proposes nothing.
      const std::optional<std::u16string_view> result = plugin_.Filter(filter, key.c_str());
      written = result ? std::u16string(*result) : key;
    }
    if (*written != key && std::find(found.begin(), found.end(), *written) == found.end()) {
      found.push_back(*written);
    }
  }
  return found;
}

}  // namespace quornel::engine
