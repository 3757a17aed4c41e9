// One MultiByteToWideChar or WideCharToMultiByte call with its result, its
// last-error code and a guard past the destination that must stay untouched.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi.h"

namespace quornel::testing {

struct Wide {
  int r;
  std::u16string units;
  platform::DWORD error;
};

// dstSize 0 is a size query; otherwise the destination has guard units past
// dstSize, which must stay untouched.
inline Wide Decode(platform::UINT cp, const std::string& bytes, platform::DWORD flags = 0, int dstSize = 256, int length = -2) {
  std::vector<char16_t> dst(static_cast<std::size_t>(dstSize) + 4, u'\x5A5A');
  platform::SetLastError(0xDEAD);
  const int r = platform::MultiByteToWideChar(cp, flags, bytes.data(), length == -2 ? static_cast<int>(bytes.size()) : length,
                                        dstSize == 0 ? nullptr : dst.data(), dstSize);
  const platform::DWORD error = platform::GetLastError();
  for (std::size_t i = static_cast<std::size_t>(dstSize); i < dst.size(); ++i) EXPECT_EQ(dst[i], u'\x5A5A') << "wrote past the end";
  return {r, dstSize == 0 || r <= 0 ? u"" : std::u16string(dst.data(), static_cast<std::size_t>(r)), error};
}

struct Narrow {
  int r;
  std::string bytes;
  platform::DWORD error;
  platform::BOOL used;
};

inline Narrow Encode(platform::UINT cp, const std::u16string& units, platform::DWORD flags = 0, int dstSize = 1024, int length = -2,
              const char* defaultChar = nullptr, bool askUsed = true) {
  std::vector<char> dst(static_cast<std::size_t>(dstSize) + 4, 'Z');
  platform::BOOL used = 7;
  platform::SetLastError(0xDEAD);
  const int r = platform::WideCharToMultiByte(cp, flags, units.data(), length == -2 ? static_cast<int>(units.size()) : length,
                                        dstSize == 0 ? nullptr : dst.data(), dstSize, defaultChar,
                                        askUsed ? &used : nullptr);
  const platform::DWORD error = platform::GetLastError();
  for (std::size_t i = static_cast<std::size_t>(dstSize); i < dst.size(); ++i) EXPECT_EQ(dst[i], 'Z') << "wrote past the end";
  return {r, dstSize == 0 || r <= 0 ? "" : std::string(dst.data(), static_cast<std::size_t>(r)), error, used};
}

}  // namespace quornel::testing
