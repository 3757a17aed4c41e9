// The conversion loops over a byte table, shared by MultiByteToWideChar,
// WideCharToMultiByte and the stream objects. Templates over the sink
// (conversion_output.h), so a size query walks the input as a real run does.
#pragma once

#include "platform/posix/conversion_output.h"
#include "platform/posix/unicode_composition.h"
#include "tables/codepages/codepage_table.h"

namespace quornel::platform::detail {

using codepages::CodePageTable;
using codepages::kUnmapped;

// A lead byte takes the byte after it whatever that byte is (82 20 is one
// unassigned pair, not a default character and a space); an unassigned pair
// and a lead byte at the end give the code page's Unicode default character
// (U+30FB in 932, '?' elsewhere). Under length -1 the terminator is not
// swallowed by a lead byte before it: that lead byte counts as being at the
// end, so the output stays zero-terminated.
template <typename Sink>
inline ConversionStatus DecodeTable(const CodePageTable& table, const BYTE* s, std::size_t n,
                             bool terminated, DWORD flags, Sink& sink) {
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  const bool composite = (flags & MB_COMPOSITE) != 0;
  std::size_t i = 0;
  while (i < n) {
    const BYTE b = s[i];
    WCHAR u;
    if (table.leadRow[b] == 0) {
      u = table.DecodeSingle(b);
      ++i;
    } else if (i + 1 < n) {
      u = table.DecodePair(b, s[i + 1]);
      i += 2;
    } else {
      u = kUnmapped;
      ++i;
    }
    if (u == kUnmapped) {
      if (strict) return ConversionStatus::kInvalidChar;
      u = table.unicodeDefault;
    }
    if (composite) {
      WCHAR parts[detail::kMaxDecomposition];
      if (const int count = detail::CanonicalDecomposition(u, parts); count > 0) {
        for (int k = 0; k < count; ++k) {
          if (!sink.Put(parts[k])) return ConversionStatus::kNoRoom;
        }
        continue;
      }
    }
    if (!sink.Put(u)) return ConversionStatus::kNoRoom;
  }
  if (terminated && !sink.Put(0)) return ConversionStatus::kNoRoom;
  return ConversionStatus::kOk;
}

// Whether `bytes` decode back to `u`: false for the best-fit entries of the
// table (é to 'e' in 932), which WC_NO_BEST_FIT_CHARS refuses.
inline bool RoundTrips(const CodePageTable& table, std::uint16_t bytes, WCHAR u) {
  if (bytes > 0xFF) {
    const auto lead = static_cast<BYTE>(bytes >> 8);
    return table.leadRow[lead] != 0 && table.DecodePair(lead, static_cast<BYTE>(bytes)) == u;
  }
  return table.leadRow[bytes] == 0 && table.DecodeSingle(static_cast<BYTE>(bytes)) == u;
}

struct EncodeOptions {
  DWORD flags;
  std::uint16_t defaultChar;  // bytes as in the table: high byte non-zero for two
};

template <typename Sink>
bool PutBytes(Sink& sink, std::uint16_t bytes) {
  if (bytes > 0xFF && !sink.Put(static_cast<char>(bytes >> 8))) return false;
  return sink.Put(static_cast<char>(bytes & 0xFF));
}

// Each unit goes through the table on its own, so the halves of a surrogate
// pair each give the default character. Under WC_COMPOSITECHECK a unit
// followed by a combining mark is first composed with it; when the code page
// holds the composite (best fit included) it is written for both, otherwise
// the pair goes the way the composite mode says (separately by default).
template <typename Sink>
inline ConversionStatus EncodeTable(const CodePageTable& table, const WCHAR* s, std::size_t n,
                             bool terminated, const EncodeOptions& options, Sink& sink,
                             bool& usedDefault) {
  const bool noBestFit = (options.flags & WC_NO_BEST_FIT_CHARS) != 0;
  const bool compositeCheck = (options.flags & WC_COMPOSITECHECK) != 0;
  const auto lookup = [&](WCHAR u) -> std::uint16_t {
    const std::uint16_t bytes = table.Encode(u);
    if (bytes == kUnmapped || (noBestFit && !RoundTrips(table, bytes, u))) return kUnmapped;
    return bytes;
  };
  std::size_t i = 0;
  while (i < n) {
    const WCHAR u = s[i];
    if (compositeCheck && i + 1 < n && detail::IsCombining(s[i + 1])) {
      const int composite = detail::ComposePair(u, s[i + 1]);
      const std::uint16_t bytes =
          composite >= 0 ? lookup(static_cast<WCHAR>(composite)) : kUnmapped;
      if (bytes != kUnmapped && bytes != table.defaultChar) {
        if (!PutBytes(sink, bytes)) return ConversionStatus::kNoRoom;
        i += 2;
        continue;
      }
      if (options.flags & WC_DEFAULTCHAR) {
        usedDefault = true;
        if (!PutBytes(sink, options.defaultChar)) return ConversionStatus::kNoRoom;
        i += 2;
        continue;
      }
      if (options.flags & WC_DISCARDNS) {
        std::uint16_t base = lookup(u);
        if (base == kUnmapped) {
          usedDefault = true;
          base = options.defaultChar;
        }
        if (!PutBytes(sink, base)) return ConversionStatus::kNoRoom;
        i += 2;
        continue;
      }
    }
    std::uint16_t bytes = lookup(u);
    if (bytes == kUnmapped) {
      usedDefault = true;
      bytes = options.defaultChar;
    }
    if (!PutBytes(sink, bytes)) return ConversionStatus::kNoRoom;
    ++i;
  }
  if (terminated && !sink.Put(0)) return ConversionStatus::kNoRoom;
  return ConversionStatus::kOk;
}

// The caller's default character: one byte, or two when the first is a lead
// byte of the code page.
inline std::uint16_t CallerDefault(const CodePageTable& table, LPCSTR defaultChar) {
  const auto first = static_cast<BYTE>(defaultChar[0]);
  if (first != 0 && table.leadRow[first] != 0 && defaultChar[1] != 0) {
    return static_cast<std::uint16_t>(first << 8 | static_cast<BYTE>(defaultChar[1]));
  }
  return first;
}

}  // namespace quornel::platform::detail
