// TranslateCharsetInfo: the GDI font charsets and their ANSI code pages.
// Only the sixteen pairs Windows answers are here; OEM (437), DEFAULT (1),
// MAC (77) and OEM_CHARSET (255) have no answer on Windows either, and the
// UTF-8 pairing some implementations add (65001 with 254) names no GDI
// charset, so it stays out.
#include <cstdint>
#include <iterator>

#include "platform/winapi.h"

namespace quornel::platform {
namespace {

struct CharsetPair {
  UINT codePage;
  UINT charset;
  DWORD codePageBit;  // the code page's bit in FONTSIGNATURE::fsCsb[0]
};

constexpr CharsetPair kPairs[] = {
    {1252, 0, 0x00000001},   {1250, 238, 0x00000002}, {1251, 204, 0x00000004},
    {1253, 161, 0x00000008}, {1254, 162, 0x00000010}, {1255, 177, 0x00000020},
    {1256, 178, 0x00000040}, {1257, 186, 0x00000080}, {1258, 163, 0x00000100},
    {874, 222, 0x00010000},  {932, 128, 0x00020000},  {936, 134, 0x00040000},
    {949, 129, 0x00080000},  {950, 136, 0x00100000},  {1361, 130, 0x00200000},
    {42, 2, 0x80000000},
};

}  // namespace

BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags) {
  if (info == nullptr || (flags != TCI_SRCCODEPAGE && flags != TCI_SRCCHARSET)) return FALSE_;
  // The number travels in the pointer's bits; the pointer is never followed.
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(source);
  for (const CharsetPair& pair : kPairs) {
    const UINT key = flags == TCI_SRCCODEPAGE ? pair.codePage : pair.charset;
    if (value != key) continue;
    *info = CHARSETINFO{};
    info->ciCharset = pair.charset;
    info->ciACP = pair.codePage;
    info->fs.fsCsb[0] = pair.codePageBit;
    return TRUE_;
  }
  return FALSE_;
}

}  // namespace quornel::platform
