// The change sets, each read from what its filter runs on: the mapping
// tables (0-5), the per-unit table of the ANSI round trip (8), and the
// platform's normalization properties (6, 7). Nothing is probed by running a
// filter.
#include "plugin/change_sets.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "plugin/ansi_round_trip.h"
#include "textunits/mapping_fix.h"

#if !defined(_WIN32)
#include "platform/unicode_properties.h"
#endif

namespace quornel::plugin {
namespace {

using Ranges = std::vector<QuornelCodePointRange>;

constexpr std::uint32_t kLastCodePoint = 0x10FFFF;
constexpr std::uint32_t kLeadSurrogates = 0xD800;
constexpr std::uint32_t kTrailSurrogates = 0xDC00;
constexpr std::uint32_t kAfterSurrogates = 0xE000;

// Code points given in increasing order, as ranges: a code point next to the
// last range joins it.
class RangeBuilder {
 public:
  void Add(std::uint32_t first, std::uint32_t last) {
    if (!ranges_.empty() && ranges_.back().last + 1 >= first) {
      ranges_.back().last = std::max(ranges_.back().last, last);
    } else {
      ranges_.push_back({first, last});
    }
  }
  void Add(std::uint32_t c) { Add(c, c); }
  Ranges Take() {
    ranges_.shrink_to_fit();
    return std::move(ranges_);
  }

 private:
  Ranges ranges_;
};

Ranges MappingSet(textunits::MappingFix fix) {
  RangeBuilder ranges;
  for (const char32_t c : textunits::ChangedCodePoints(fix)) ranges.Add(c);
  return ranges.Take();
}

// sjis-auto converts a unit at a time, the halves of a pair included, so a
// supplementary character changes when either half does: every character
// under a lead surrogate that changes, and under the others the characters
// whose trail surrogate changes.
Ranges ShiftJisAutoSet() {
  const UnitRoundTrips& trips = UnitRoundTrips::ForAnsiCodePage();
  RangeBuilder ranges;
  for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
    if (u == kLeadSurrogates) u = kAfterSurrogates;
    if (!trips.AutoKeeps(static_cast<char16_t>(u))) ranges.Add(u);
  }
  std::vector<std::uint32_t> changedTrails;
  for (std::uint32_t t = 0; t < 0x400; ++t) {
    if (!trips.AutoKeeps(static_cast<char16_t>(kTrailSurrogates + t))) changedTrails.push_back(t);
  }
  for (std::uint32_t lead = 0; lead < 0x400; ++lead) {
    const std::uint32_t base = 0x10000 + (lead << 10);
    if (!trips.AutoKeeps(static_cast<char16_t>(kLeadSurrogates + lead))) {
      ranges.Add(base, base + 0x3FF);
      continue;
    }
    for (const std::uint32_t t : changedTrails) ranges.Add(base + t);
  }
  return ranges.Take();
}

#if !defined(_WIN32)
// A text whose every code point passes the quick check and is a starter is
// already in the form; any other code point may change, or move, or join the
// one before it.
Ranges NormalizationSet(platform::NormalForm form) {
  RangeBuilder ranges;
  for (std::uint32_t c = 0; c <= kLastCodePoint; ++c) {
    if (c == kLeadSurrogates) c = kAfterSurrogates;
    if (!platform::QuickCheckYes(form, c) || !platform::IsStarter(c)) ranges.Add(c);
  }
  return ranges.Take();
}
#endif

}  // namespace

const Ranges* FilterChangeSet(int index) {
  // Each set is made on first use; a function-local static makes that safe
  // when two threads ask at once.
#define QUORNEL_CHANGE_SET(number, make) \
  case number: {                         \
    static const Ranges set = make;      \
    return &set;                         \
  }
  using textunits::MappingFix;
  switch (index) {  // in the order of FilterFunctions (filter_table.cpp)
    QUORNEL_CHANGE_SET(0, MappingSet(MappingFix::kUnicodeToCP932))
    QUORNEL_CHANGE_SET(1, MappingSet(MappingFix::kCP932ToUnicode))
    QUORNEL_CHANGE_SET(2, MappingSet(MappingFix::kJISX0208ToUnicode))
    QUORNEL_CHANGE_SET(3, MappingSet(MappingFix::kUnicodeToJISX0208))
    QUORNEL_CHANGE_SET(4, MappingSet(MappingFix::kJISX0213ToJISX0208))
    QUORNEL_CHANGE_SET(5, MappingSet(MappingFix::kJISX0208ToJISX0213))
#if !defined(_WIN32)
    QUORNEL_CHANGE_SET(6, NormalizationSet(platform::NormalForm::kC))
    QUORNEL_CHANGE_SET(7, NormalizationSet(platform::NormalForm::kD))
#endif
    QUORNEL_CHANGE_SET(8, ShiftJisAutoSet())
    default:
      return nullptr;
  }
#undef QUORNEL_CHANGE_SET
}

}  // namespace quornel::plugin
