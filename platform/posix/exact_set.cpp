/*
 * Builds, on first request for each table, a bitmap of every UTF-16 unit the table encodes to
 * mapped bytes that pass RoundTrips, with surrogates always included; a mutex guards the cache,
 * and each set is kept for later calls.
 */
#include <map>
#include <memory>
#include <mutex>

#include "platform/posix/table_codec.h"

namespace quornel::platform::detail {

const ExactSet& ExactFor(const CodePageTable& table) {
  static std::mutex mutex;
  static std::map<const CodePageTable*, std::unique_ptr<ExactSet>> made;
  const std::lock_guard lock(mutex);
  std::unique_ptr<ExactSet>& set = made[&table];
  if (set == nullptr) {
    set = std::make_unique<ExactSet>();
    for (unsigned u = 0; u < 0x10000; ++u) {
      const auto unit = static_cast<WCHAR>(u);
      const std::uint16_t bytes = table.Encode(unit);
      const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
      if (surrogate || (bytes != kUnmapped && RoundTrips(table, bytes, unit))) {
        // Unit u sets bit u & 63 of word u >> 6, so 0x41 sets bit 1 of word 1.
        set->bits[u >> 6] |= std::uint64_t{1} << (u & 63);
      }
    }
  }
  return *set;
}

}  // namespace quornel::platform::detail
