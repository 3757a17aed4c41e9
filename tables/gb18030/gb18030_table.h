// The shape of the tables of the GB18030 and HZ converters (gb18030_data.h,
// written by gen_gb18030_tables.py from ICU, whose converters the native
// build uses). Both code pages are told as 936's table plus what differs:
// platform/web/gb18030_codec.cpp and hz_codec.cpp read them.
#pragma once

#include <cstdint>

namespace quornel::platform::gb18030 {

// A pair of bytes (lead << 8 | trail) and the unit it stands for.
struct PairOverride {
  std::uint16_t bytes;
  char16_t unit;
};

// `length` consecutive units from `first` whose four-byte forms are the
// consecutive pointers from `pointer`. A pointer is a four-byte sequence's
// index counted from 81 30 81 30: ((b1 - 0x81) * 10 + b2 - 0x30) * 1260 +
// (b3 - 0x81) * 10 + b4 - 0x30.
struct FourByteRun {
  std::uint16_t pointer;
  char16_t first;
  std::uint16_t length;
};

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The four-byte forms of the BMP take pointers 0 to kBmpPointers - 1; the
// supplementary planes count on from kSupplementaryPointer (90 30 81 30,
// U+10000) to U+10FFFF (E3 32 9A 35). No other pointer stands for anything.
inline constexpr std::uint32_t kBmpPointers = 39420;
inline constexpr std::uint32_t kSupplementaryPointer = 189000;

}  // namespace quornel::platform::gb18030
