#include "platform/posix/jis_arithmetic.h"

#include <memory>

#include "tables/codepages/codepage_table.h"

namespace quornel::platform::detail {
namespace {

std::unique_ptr<Jis932> BuildJis932() {
  const codepages::CodePageTable& cp932 = *codepages::FindCodePageTable(932);
  auto jis = std::make_unique<Jis932>();
  for (unsigned row = 0x21; row <= 0x7E; ++row) {
    for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
      const JisCode code{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell)};
      const std::uint16_t sjis = JisToSjis(code);
      const char16_t u = cp932.DecodePair(static_cast<std::uint8_t>(sjis >> 8),
                                          static_cast<std::uint8_t>(sjis));
      if (u != codepages::kUnmapped && jis->code[u] == 0) {
        jis->code[u] = static_cast<std::uint16_t>(row << 8 | cell);
      }
    }
  }
  // 932's own choice wins where it lies in the standard rows (81 E0 for ≒
  // rather than NEC 87 90), best-fit pairs included.
  for (unsigned u = 0; u < 0x10000; ++u) {
    const std::uint16_t bytes = cp932.Encode(static_cast<char16_t>(u));
    if (bytes == codepages::kUnmapped || bytes <= 0xFF) continue;
    const JisCode code = SjisToJis(static_cast<std::uint8_t>(bytes >> 8),
                                   static_cast<std::uint8_t>(bytes));
    if (code.InStandardRows()) jis->code[u] = static_cast<std::uint16_t>(code.row << 8 | code.cell);
  }
  return jis;
}

}  // namespace

const Jis932& JisFor932() {
  static const std::unique_ptr<Jis932> table = BuildJis932();
  return *table;
}

}  // namespace quornel::platform::detail
