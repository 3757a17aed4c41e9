// The tables built from other tables: 51932 from 932, 51949 from 949, and the
// registry of all built tables.
#include "platform/posix/built_tables.h"

#include "platform/posix/jis_arithmetic.h"
#include "platform/posix/table_builder.h"

namespace quornel::platform::detail {
namespace {

using codepages::CodePageTable;
using codepages::kUnmapped;

}  // namespace

// EUC-JP as Windows' 51932 has it: JIS X 0208 through the 932 table (rows
// 1-94 only, so neither the user-defined area nor the IBM rows FA-FC, which
// lie beyond them), half-width katakana as 8E A1-DF. No JIS X 0212: 8F is
// not a lead byte here.
std::unique_ptr<TableBuilder> BuildEucJp932() {
  const CodePageTable& cp932 = *codepages::FindCodePageTable(932);
  auto t = std::make_unique<TableBuilder>(51932, 2, cp932.unicodeDefault);
  t->MakeLead(0x8E, 0x8E);
  t->MakeLead(0xA1, 0xFE);
  for (unsigned b = 0; b < 0x80; ++b) t->Single(static_cast<std::uint8_t>(b), cp932.DecodeSingle(b));
  for (unsigned b = 0xA1; b <= 0xDF; ++b) t->Pair(0x8E, static_cast<std::uint8_t>(b), cp932.DecodeSingle(b));
  for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      const std::uint16_t sjis = JisToSjis({static_cast<std::uint8_t>(lead & 0x7F),
                                            static_cast<std::uint8_t>(trail & 0x7F)});
      t->Pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail),
              cp932.DecodePair(static_cast<std::uint8_t>(sjis >> 8), static_cast<std::uint8_t>(sjis)));
    }
  }
  const Jis932& jis = JisFor932();
  for (unsigned u = 0; u < 0x10000; ++u) {
    const std::uint16_t bytes = cp932.Encode(static_cast<char16_t>(u));
    std::uint16_t euc = kUnmapped;
    if (bytes < 0x80) euc = bytes;  // ASCII, and best fits to it (é → e)
    else if (bytes >= 0xA1 && bytes <= 0xDF) euc = static_cast<std::uint16_t>(0x8E00 | bytes);
    else if (jis.code[u] != 0) euc = static_cast<std::uint16_t>(jis.code[u] | 0x8080);
    t->Encode(static_cast<char16_t>(u), euc);
  }
  return t;
}

// EUC-KR as the KS X 1001 part of 949 (Unified Hangul Code is EUC-KR with
// more pairs): pairs of A1-FE bytes only, so the extra Hangul syllables of
// 949 become the default character. Lead bytes 81-FE as 949 has them, so a
// byte 81-A0 still takes the byte after it, as one unassigned pair.
std::unique_ptr<TableBuilder> BuildEucKr949() {
  const CodePageTable& cp949 = *codepages::FindCodePageTable(949);
  auto t = std::make_unique<TableBuilder>(51949, 2, cp949.unicodeDefault);
  t->MakeLead(0x81, 0xFE);
  for (unsigned b = 0; b < 256; ++b) {
    if (cp949.leadRow[b] == 0) t->Single(static_cast<std::uint8_t>(b), cp949.DecodeSingle(b));
  }
  for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      t->Pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail),
              cp949.DecodePair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)));
    }
  }
  for (unsigned u = 0; u < 0x10000; ++u) {
    const std::uint16_t bytes = cp949.Encode(static_cast<char16_t>(u));
    const bool euc = bytes <= 0xFF ? bytes != kUnmapped
                                   : (bytes >> 8) >= 0xA1 && (bytes & 0xFF) >= 0xA1 && (bytes & 0xFF) <= 0xFE;
    if (euc) t->Encode(static_cast<char16_t>(u), bytes);
  }
  return t;
}

namespace {

// A built table and the storage under it, kept for the life of the process.
struct Built {
  std::unique_ptr<TableBuilder> storage;
  const CodePageTable* table;
};

Built Keep(std::unique_ptr<TableBuilder> storage) {
  const CodePageTable* table = storage ? &storage->Finish() : nullptr;
  return {std::move(storage), table};
}

}  // namespace

const CodePageTable* FindBuiltTable(unsigned codePage) {
  // Each table is built on first use; a function-local static makes that
  // safe when two threads ask at once.
#define QUORNEL_BUILT(number, build)      \
  case number: {                          \
    static const Built built = Keep(build); \
    return built.table;                   \
  }
  switch (codePage) {
    QUORNEL_BUILT(51932, BuildEucJp932())
    QUORNEL_BUILT(51949, BuildEucKr949())
    QUORNEL_BUILT(20932, BuildEucJpJis())
    default:
      return nullptr;
  }
#undef QUORNEL_BUILT
}

}  // namespace quornel::platform::detail
