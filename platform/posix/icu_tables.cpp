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

// 20932: EUC-JP on the JIS X 0208 mappings (A1 C1 is U+301C, A1 DD U+2212),
// which is where Windows' own table for it differs from 51932. ICU's
// ibm-33722 is taken with three changes to match Windows' shape:
// - 00-7F are ASCII: ibm-33722 reads 5C as ¥ and 7E as ‾ (JIS-Roman), so ¥
//   and ‾ become the default character, as Windows shows;
// - lead bytes 8E and A1-FE only: no JIS X 0212 through 8F, and 8E takes
//   the half-width katakana A1-DF only (ibm-33722 adds IBM symbols at 8E E0);
// - no fallbacks: Windows writes '?' for ～ and － here, where ibm-33722 has
//   fallbacks to A1 C1 and A1 DD.
// The EUC-JP that ICU knows by that name is euc-jp-2007, which follows the
// 932 mappings (A1 C1 is U+FF5E), so it would not do for 20932.
std::unique_ptr<TableBuilder> BuildEucJpJis() {
  Converter c = Open("ibm-33722_P120-1999");
  if (c == nullptr) return nullptr;
  auto t = std::make_unique<TableBuilder>(20932, 2, 0x30FB);
  t->MakeLead(0x8E, 0x8E);
  t->MakeLead(0xA1, 0xFE);
  for (unsigned b = 0; b < 0x80; ++b) t->Single(static_cast<std::uint8_t>(b), static_cast<char16_t>(b));
  for (unsigned b = 0xA1; b <= 0xDF; ++b) t->Pair(0x8E, static_cast<std::uint8_t>(b), static_cast<char16_t>(0xFF61 + b - 0xA1));
  for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      t->Pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail), DecodeOne(c.get(), pair, 2));
    }
  }
  for (unsigned u = 0x80; u < 0x10000; ++u) {
    std::uint16_t bytes;
    if (IsSurrogate(u) || EncodeOne(c.get(), static_cast<char16_t>(u), bytes) != 2) continue;
    const unsigned lead = bytes >> 8, trail = bytes & 0xFF;
    const bool kana = lead == 0x8E && trail >= 0xA1 && trail <= 0xDF;
    const bool jis = lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE;
    if (kana || jis) t->Encode(static_cast<char16_t>(u), bytes);
  }
  for (unsigned u = 0; u < 0x80; ++u) t->Encode(static_cast<char16_t>(u), static_cast<std::uint16_t>(u));
  return t;
}

}  // namespace quornel::platform::detail
