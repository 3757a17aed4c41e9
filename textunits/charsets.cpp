// Code pages, GDI font charsets and the East Asian locales.
#include "textunits/charsets.h"

#include <cstdint>

#include "platform/winapi.h"
#include "textunits/defaults.h"

namespace pf = quornel::platform;

namespace {

// TranslateCharsetInfo takes the number itself where its signature says
// DWORD*: the pointer's bits carry it and are never followed.
pf::DWORD* AsSource(std::uint32_t value) {
  return reinterpret_cast<pf::DWORD*>(static_cast<std::uintptr_t>(value));
}

constexpr std::uint8_t kDefaultCharset = 1;  // DEFAULT_CHARSET

}  // namespace

std::uint8_t CodePageToFontCharset(std::uint32_t codePage) {
  pf::CHARSETINFO info{};
  if (pf::TranslateCharsetInfo(AsSource(codePage), &info, pf::TCI_SRCCODEPAGE) == pf::FALSE_) {
    return kDefaultCharset;
  }
  return static_cast<std::uint8_t>(info.ciCharset & 0xFF);
}

std::uint32_t FontCharsetToCodePage(std::uint8_t charset) {
  pf::CHARSETINFO info{};
  if (pf::TranslateCharsetInfo(AsSource(charset), &info, pf::TCI_SRCCHARSET) == pf::FALSE_) {
    return DefaultAnsiCodePage;
  }
  return info.ciACP;
}

bool IsFarEastCharSet(std::uint8_t charset) {
  switch (charset) {
    case 128:  // SHIFTJIS_CHARSET
    case 129:  // HANGEUL_CHARSET
    case 130:  // JOHAB_CHARSET
    case 134:  // GB2312_CHARSET
    case 136:  // CHINESEBIG5_CHARSET
      return true;
    default:
      return false;
  }
}

// The whole identifier is compared: a sort identifier or another region of
// the same language (Macao, 0x1404) does not count.
bool IsFarEastLCID(std::uint32_t lcid) {
  switch (lcid) {
    case 0x0404:  // Chinese (Taiwan)
    case 0x0411:  // Japanese (Japan)
    case 0x0412:  // Korean (Korea)
    case 0x0804:  // Chinese (People's Republic of China)
    case 0x0C04:  // Chinese (Hong Kong SAR)
    case 0x1004:  // Chinese (Singapore)
      return true;
    default:
      return false;
  }
}
