// Byte tables read out of ICU's converters: 20932 whole, and the best-fit
// layer of the single-byte code pages the vendor files lack. ICU is asked
// once per byte, pair and UTF-16 unit; the table then serves every call,
// flags and best fit included, the way the generated tables do.
#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>

#include "platform/posix/icu_converter.h"
#include "platform/posix/table_builder.h"
#include "tables/codepages/codepage_table.h"
#include "tables/codepages/single_byte_decode.h"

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

// The bytes `u` encodes to, high byte first, or 0 when there are none (or
// more than two).
int EncodeOne(UConverter* c, char16_t u, std::uint16_t& bytes) {
  UErrorCode error = U_ZERO_ERROR;
  char out[8];
  ucnv_reset(c);
  const UChar unit = u;
  const int n = ucnv_fromUChars(c, out, sizeof out, &unit, 1, &error);
  if (U_FAILURE(error) || n < 1 || n > 2) return 0;
  bytes = n == 1 ? static_cast<std::uint8_t>(out[0])
                 : static_cast<std::uint16_t>(static_cast<std::uint8_t>(out[0]) << 8 |
                                              static_cast<std::uint8_t>(out[1]));
  return n;
}

constexpr bool IsSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDFFF; }
constexpr bool IsControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F); }

}  // namespace

// The single-byte pages the vendor files lack. Bytes decode as Microsoft's
// tables have them (single_byte_decode.cpp), not as ICU's IBM tables do: 437
// reads E6 as µ U+00B5 on Windows, where ibm-437 has μ U+03BC, and 852 reads
// AA as ¬ U+00AC, which ibm-852 leaves unmapped. Every mapped byte encodes
// back exactly. Windows has best fit for these pages too, but we have no
// vendor file for it, so ICU stands in for that layer alone: its fallbacks,
// and its own mappings the table does not share (437's μ → E6, as 1252's
// best fit sends μ to µ), for units the table does not map. A fallback to a
// byte that decodes to a control character is no look-alike and is left
// out: those are IBM's glyph conventions (→ on 1A in the OEM pages, box
// drawing on 80-9F in ibm-912, ICU's ISO-8859-2). Full-width ASCII fits to
// ASCII, as in every Windows single-byte best-fit table, also where ICU has
// no fallbacks (ISO-8859-1, which it converts by rule).
std::unique_ptr<TableBuilder> BuildSingleByte(unsigned codePage, const char* icuName) {
  const char16_t* decode = codepages::FindSingleByteDecode(codePage);
  if (decode == nullptr) return nullptr;
  auto t = std::make_unique<TableBuilder>(codePage, 1, u'?');
  for (unsigned b = 0; b < 256; ++b) {
    t->Single(static_cast<std::uint8_t>(b), decode[b]);
    if (decode[b] != kUnmapped) t->Encode(decode[b], static_cast<std::uint16_t>(b));
  }
  if (Converter c = Open(icuName)) {
    ucnv_setFallback(c.get(), true);
    for (unsigned u = 0x80; u < 0x10000; ++u) {
      std::uint16_t bytes;
      if (IsSurrogate(u) || t->Encoded(static_cast<char16_t>(u)) != kUnmapped ||
          EncodeOne(c.get(), static_cast<char16_t>(u), bytes) != 1) {
        continue;
      }
      if (decode[bytes] != kUnmapped && !IsControl(decode[bytes])) t->Encode(static_cast<char16_t>(u), bytes);
    }
  }
  for (unsigned u = 0xFF01; u <= 0xFF5E; ++u) {
    if (t->Encoded(static_cast<char16_t>(u)) == kUnmapped) {
      t->Encode(static_cast<char16_t>(u), static_cast<std::uint16_t>(u - 0xFEE0));
    }
  }
  return t;
}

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
