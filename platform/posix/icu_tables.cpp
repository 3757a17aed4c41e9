// The byte table of 20932 read out of ICU's converters: ICU is asked once
// per byte and pair; the table then serves every call, flags and best fit
// included, the way the generated tables do.
#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>

#include "platform/posix/icu_converter.h"
#include "platform/posix/table_builder.h"
#include "tables/codepages/codepage_table.h"

namespace quornel::platform::detail {
namespace {

using codepages::kUnmapped;

// Stops at what does not convert, so a byte or unit either maps or does not.
Converter Open(const char* name) {
  Converter c = OpenConverter(name);
  if (c == nullptr) return nullptr;
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  return U_SUCCESS(error) ? std::move(c) : nullptr;
}

// The one unit `bytes` decode to, or kUnmapped.
char16_t DecodeOne(UConverter* c, const char* bytes, int length) {
  UErrorCode error = U_ZERO_ERROR;
  UChar out[4];
  ucnv_reset(c);
  const int n = ucnv_toUChars(c, out, 4, bytes, length, &error);
  return U_SUCCESS(error) && n == 1 ? out[0] : kUnmapped;
}

}  // namespace

// 20932, "JIS 0208-1990 and 0212-1990": EUC-JP on the JIS mappings (A1 C1 is
// U+301C, A1 DD U+2212), which is where Windows' own table for it differs
// from 51932. Its shape is a double-byte table's (lead bytes 8E and A1-FE),
// so JIS X 0212 cannot come behind 8F as in EUC-JP: it takes the same lead
// byte as the row and a trail byte without the high bit (B0 21 is the
// JIS X 0212 cell 30-21, U+4E02). Built from ICU's tables, which carry
// IBM's variants, with what Windows does differently:
// - JIS X 0208 from ibm-33722, except four cells that take the JIS mappings
//   where IBM has the CP932 ones: 21-3D is U+2015 (not U+2014), 21-71, 21-72
//   and 22-4C are ¢ £ ¬ (not their full-width forms); and no fallbacks,
//   since Windows writes '?' for ～ and －;
// - JIS X 0212 from ibm-954 (euc-jp-2007) behind 8F, rows 22-6D only (its
//   IBM rows 73-74 are no JIS X 0212); 22-37 reads as ~, U+007E, which
//   encodes as the ASCII byte;
// - the user-defined rows of both standards in the private use area, as
//   ibm-33722 has them for JIS X 0208 (F5 A1 is U+E000) and after them for
//   JIS X 0212 (F5 21 is U+E3AC), both ways;
// - single bytes: ASCII, the C1 controls 80-9F (8E apart) read as
//   themselves but written as '?', and A0 and FF parked at U+F8F0 and
//   U+F8F3 as 932 parks them.
// The EUC-JP that ICU knows by that name is euc-jp-2007, which follows the
// 932 mappings for JIS X 0208 (A1 C1 is U+FF5E), so it would not do there.
std::unique_ptr<TableBuilder> BuildEucJpJis() {
  Converter jis0208 = Open("ibm-33722_P120-1999");
  Converter jis0212 = Open("ibm-954_P101-2007");
  if (jis0208 == nullptr || jis0212 == nullptr) return nullptr;
  auto t = std::make_unique<TableBuilder>(20932, 2, 0x30FB);
  t->MakeLead(0x8E, 0x8E);
  t->MakeLead(0xA1, 0xFE);
  for (unsigned b = 0; b < 0x80; ++b) t->Single(static_cast<std::uint8_t>(b), static_cast<char16_t>(b));
  for (unsigned b = 0x80; b < 0xA0; ++b) {
    if (b != 0x8E) t->Single(static_cast<std::uint8_t>(b), static_cast<char16_t>(b));
  }
  t->Single(0xA0, 0xF8F0);
  t->Single(0xFF, 0xF8F3);
  for (unsigned b = 0xA1; b <= 0xDF; ++b) {
    const auto kana = static_cast<char16_t>(0xFF61 + b - 0xA1);
    t->Pair(0x8E, static_cast<std::uint8_t>(b), kana);
    t->Encode(kana, static_cast<std::uint16_t>(0x8E00 | b));
  }

  struct Cell {
    std::uint16_t jis;
    char16_t u;
  };
  constexpr Cell kJisMappings[] = {{0x213D, 0x2015}, {0x2171, 0x00A2}, {0x2172, 0x00A3}, {0x224C, 0x00AC}};
  for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char16_t u = DecodeOne(jis0208.get(), pair, 2);
      for (const Cell& cell : kJisMappings) {
        if (cell.jis == ((lead & 0x7F) << 8 | (trail & 0x7F))) u = cell.u;
      }
      t->Pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail), u);
      if (u != kUnmapped && t->Encoded(u) == kUnmapped) t->Encode(u, static_cast<std::uint16_t>(lead << 8 | trail));
    }
  }
  for (unsigned lead = 0xA2; lead <= 0xED; ++lead) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      const char triple[3] = {'\x8F', static_cast<char>(lead), static_cast<char>(trail)};
      char16_t u = DecodeOne(jis0212.get(), triple, 3);
      if (lead == 0xA2 && trail == 0xB7) u = u'~';
      if (u == kUnmapped) continue;
      const auto bytes = static_cast<std::uint16_t>(lead << 8 | (trail & 0x7F));
      t->Pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail & 0x7F), u);
      if (u >= 0x80 && t->Encoded(u) == kUnmapped) t->Encode(u, bytes);
    }
  }
  char16_t privateUse = 0xE3AC;
  for (unsigned lead = 0xF5; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x21; trail <= 0x7E; ++trail, ++privateUse) {
      t->Pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail), privateUse);
      t->Encode(privateUse, static_cast<std::uint16_t>(lead << 8 | trail));
    }
  }
  for (unsigned u = 0; u < 0x80; ++u) t->Encode(static_cast<char16_t>(u), static_cast<std::uint16_t>(u));
  return t;
}

}  // namespace quornel::platform::detail
