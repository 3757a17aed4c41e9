// LCMapStringW and LCMapStringA: which flag words are valid, the order the
// mapping steps run in, and the size contract. The whole result is built
// before anything is written, so a size query and the filling call walk the
// text the same way and agree for every mapping, the ones that change the
// length included, and a destination that is too small is never written.
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/posix/locale_mapping.h"

namespace quornel::platform {
namespace {

constexpr DWORD kCaseFlags = LCMAP_LOWERCASE | LCMAP_UPPERCASE;
constexpr DWORD kKanaFlags = LCMAP_HIRAGANA | LCMAP_KATAKANA;
constexpr DWORD kWidthFlags = LCMAP_HALFWIDTH | LCMAP_FULLWIDTH;
constexpr DWORD kChineseFlags = LCMAP_SIMPLIFIED_CHINESE | LCMAP_TRADITIONAL_CHINESE;
constexpr DWORD kTextFlags =
    kCaseFlags | LCMAP_LINGUISTIC_CASING | kKanaFlags | kWidthFlags | kChineseFlags;
constexpr DWORD kKnownFlags = kTextFlags | LCMAP_SORTKEY | LCMAP_BYTEREV | LOCALE_USE_CP_ACP;
// Case mapping keeps every unit where it was, so it alone may map in place.
constexpr DWORD kInPlaceFlags = kCaseFlags | LCMAP_LINGUISTIC_CASING | LOCALE_USE_CP_ACP;

bool Both(DWORD flags, DWORD pair) { return (flags & pair) == pair; }

// A flag word must ask for something, and for nothing contradictory: one of
// each pair, linguistic casing only with a case, and a sort key with no text
// mapping (byte reversal of the key is allowed, as on Windows).
bool ValidFlags(DWORD flags) {
  if ((flags & ~kKnownFlags) != 0) return false;
  if ((flags & (kTextFlags | LCMAP_SORTKEY | LCMAP_BYTEREV)) == 0) return false;
  if (Both(flags, kCaseFlags) || Both(flags, kKanaFlags) || Both(flags, kWidthFlags) ||
      Both(flags, kChineseFlags)) {
    return false;
  }
  if ((flags & LCMAP_LINGUISTIC_CASING) != 0 && (flags & kCaseFlags) == 0) return false;
  if ((flags & LCMAP_SORTKEY) != 0 && (flags & kTextFlags) != 0) return false;
  return true;
}

// The checks both calls make, in this order: the flag word, the buffers, the
// locale. On failure the last error is set and nothing is returned.
std::optional<posix::MappingLocale> CheckCall(LCID locale, DWORD flags, const void* src,
                                              int srcLength, const void* dst, int dstLength) {
  if (!ValidFlags(flags)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return std::nullopt;
  }
  if (src == nullptr || srcLength == 0 || dstLength < 0 || (dst == nullptr && dstLength != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  std::optional<posix::MappingLocale> resolved = posix::ResolveMappingLocale(locale);
  if (!resolved) SetLastError(ERROR_INVALID_PARAMETER);
  return resolved;
}

// The steps run in one order whatever the flags: Chinese script; full width,
// which joins a half-width letter and its mark before the kana step sees the
// letter (ｶﾞ → ガ → が with LCMAP_HIRAGANA); kana; half width, which splits
// what the kana step made (が → ガ → ｶﾞ with LCMAP_KATAKANA); case; and byte
// reversal last, since after it the units mean nothing to the other steps.
// Nothing when ICU's transliterator could not be built.
std::optional<std::u16string> MapText(const posix::MappingLocale& locale, DWORD flags,
                                      std::u16string_view source) {
  std::u16string text(source);
  if ((flags & kChineseFlags) != 0 &&
      !posix::MapChineseScript(text, (flags & LCMAP_SIMPLIFIED_CHINESE) != 0)) {
    return std::nullopt;
  }
  if ((flags & LCMAP_FULLWIDTH) != 0) text = posix::ToFullWidth(text);
  if ((flags & LCMAP_HIRAGANA) != 0) posix::ToHiragana(text);
  if ((flags & LCMAP_KATAKANA) != 0) posix::ToKatakana(text);
  if ((flags & LCMAP_HALFWIDTH) != 0) text = posix::ToHalfWidth(text);
  if ((flags & kCaseFlags) != 0) {
    posix::CaseRules rules = posix::CaseRules::kSystem;
    if ((flags & LCMAP_LINGUISTIC_CASING) != 0) {
      rules = locale.turkicCasing ? posix::CaseRules::kTurkic : posix::CaseRules::kLinguistic;
    }
    posix::MapLetterCase(text, (flags & LCMAP_UPPERCASE) != 0, rules);
  }
  if ((flags & LCMAP_BYTEREV) != 0) {
    for (char16_t& u : text) u = static_cast<char16_t>((u >> 8) | (u << 8));
  }
  return text;
}

// Swaps each pair of bytes of a sort key; an odd last byte stays.
void ReverseKeyBytes(std::vector<std::uint8_t>& key) {
  for (std::size_t i = 0; i + 1 < key.size(); i += 2) std::swap(key[i], key[i + 1]);
}

// The call's result: the size when dstLength is 0, otherwise the result
// copied whole into dst, or nothing written at all.
template <typename T>
int Deliver(const T* data, std::size_t size, T* dst, int dstLength) {
  if (size > static_cast<std::size_t>(INT_MAX) ||
      (dstLength != 0 && size > static_cast<std::size_t>(dstLength))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (dstLength != 0) std::copy_n(data, size, dst);
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(size);
}

int DeliverSortKey(const posix::MappingLocale& locale, DWORD flags, std::u16string_view text,
                   BYTE* dst, int dstLength) {
  std::optional<std::vector<std::uint8_t>> key = posix::SortKey(locale, text);
  if (!key) {
    SetLastError(ERROR_INVALID_PARAMETER);  // ICU has no collator: its data did not load
    return 0;
  }
  if ((flags & LCMAP_BYTEREV) != 0) ReverseKeyBytes(*key);
  return Deliver(key->data(), key->size(), dst, dstLength);
}

// The bytes in code page `codePage` as UTF-16, through the platform's own
// conversion; nothing, with its last error, when it fails.
std::optional<std::u16string> Widen(UINT codePage, LPCSTR src, int srcLength) {
  const int size = MultiByteToWideChar(codePage, 0, src, srcLength, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(size), u'\0');
  if (MultiByteToWideChar(codePage, 0, src, srcLength, wide.data(), size) != size) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> Narrow(UINT codePage, std::u16string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return std::nullopt;
  }
  const auto length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), size, nullptr, nullptr) !=
      size) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

int LCMapStringW(LCID locale, DWORD flags, LPCWSTR src, int srcLength, LPWSTR dst, int dstLength) {
  const std::optional<posix::MappingLocale> resolved =
      CheckCall(locale, flags, src, srcLength, dst, dstLength);
  if (!resolved) return 0;
  if (src == dst && (flags & ~kInPlaceFlags) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // Any negative length is taken as -1: the text and its terminator, which
  // is mapped and counted like any unit (but is no part of a sort key's text).
  const bool terminated = srcLength < 0;
  const std::size_t length = terminated ? static_cast<std::size_t>(u_strlen(src)) + 1
                                        : static_cast<std::size_t>(srcLength);
  std::u16string_view text(src, length);
  if ((flags & LCMAP_SORTKEY) != 0) {
    if (terminated) text.remove_suffix(1);
    // Windows counts a key in bytes even here: dst holds dstLength bytes.
    return DeliverSortKey(*resolved, flags, text, reinterpret_cast<BYTE*>(dst), dstLength);
  }
  const std::optional<std::u16string> mapped = MapText(*resolved, flags, text);
  if (!mapped) {
    SetLastError(ERROR_INVALID_PARAMETER);  // ICU has no transliterator: its data did not load
    return 0;
  }
  return Deliver(mapped->data(), mapped->size(), dst, dstLength);
}

// The bytes go to UTF-16 in the locale's ANSI code page (the system's with
// LOCALE_USE_CP_ACP, or for a locale that has none), are mapped there, and
// come back in the same code page. A code page the platform cannot convert
// fails as the conversion does, with ERROR_INVALID_PARAMETER.
int LCMapStringA(LCID locale, DWORD flags, LPCSTR src, int srcLength, LPSTR dst, int dstLength) {
  const std::optional<posix::MappingLocale> resolved =
      CheckCall(locale, flags, src, srcLength, dst, dstLength);
  if (!resolved) return 0;
  // Bytes have no unit order to reverse.
  if ((flags & LCMAP_BYTEREV) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT codePage = (flags & LOCALE_USE_CP_ACP) != 0 ? CP_ACP : resolved->ansiCodePage;
  std::optional<std::u16string> wide = Widen(codePage, src, srcLength);
  if (!wide) return 0;
  if ((flags & LCMAP_SORTKEY) != 0) {
    std::u16string_view text(*wide);
    if (srcLength < 0) text.remove_suffix(1);  // the converted terminator
    return DeliverSortKey(*resolved, flags, text, reinterpret_cast<BYTE*>(dst), dstLength);
  }
  const std::optional<std::u16string> mapped = MapText(*resolved, flags, *wide);
  if (!mapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::optional<std::string> bytes = Narrow(codePage, *mapped);
  if (!bytes) return 0;
  return Deliver(bytes->data(), bytes->size(), dst, dstLength);
}

}  // namespace quornel::platform
