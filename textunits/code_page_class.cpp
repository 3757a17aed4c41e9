/*
 * Sorts code pages into single-byte, double-byte and UTF-8 groupings, resolving 0 to the default
 * ANSI code page, and turns a lead-byte set into the few lo/span ranges the vector block tests
 * compare against.
 */
#include "textunits/code_page_class.h"

#include "textunits/defaults.h"
#include "textunits/element.h"

namespace textunits::detail {

// Consecutive members merge into one range, so {0x81..0x9F, 0xE0..0xFC} gives lo 0x81 span 0x1E
// and lo 0xE0 span 0x1C. A ninth range sets -1 and stops; set still holds every byte.
LeadClassifier::LeadClassifier(const TLeadBytes& leadBytes) : set(leadBytes) {
  int b = 0;
  while (b < 256) {
    if (!set.Contains(static_cast<std::uint8_t>(b))) {
      ++b;
      continue;
    }
    int last = b;
    while (last + 1 < 256 && set.Contains(static_cast<std::uint8_t>(last + 1))) ++last;
    if (rangeCount == kMaxRanges) {
      rangeCount = -1;
      return;
    }
    lo[rangeCount] = static_cast<std::uint8_t>(b);
    span[rangeCount] = static_cast<std::uint8_t>(last - b);
    ++rangeCount;
    b = last + 1;
  }
}

CodePageClass ClassifyCodePage(std::uint32_t codePage) {
  const std::uint32_t resolved = codePage == 0 ? DefaultAnsiCodePage : codePage;
  CodePageClass result;
  if (resolved == kUtf8CodePage) {
    result.grouping = Grouping::kUtf8;
    return result;
  }
  result.lead = LeadClassifier(TuGetLeadBytes(codePage));
  result.grouping = result.lead.set.Empty() ? Grouping::kSingle : Grouping::kPairs;
  return result;
}

std::uint32_t ResolveCodePage(const ByteString& s, std::uint32_t codePage) {
  return codePage == 0 ? TuGetCodePage(s) : codePage;
}

}  // namespace textunits::detail
