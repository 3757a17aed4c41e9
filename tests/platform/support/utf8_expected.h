// What reading one UTF-8 sequence should give, in the terms of
// platform/utf8_rules.h, and how to show it: shared by the table test and the
// walk against ICU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/utf8_rules.h"

namespace quornel::testing::utf8_expected {

struct Expected {
  std::size_t length = 0;
  std::size_t needed = 0;
  std::size_t prefix = 0;
  char32_t value = 0;
};

inline std::string Show(const std::uint8_t* s, std::size_t n) {
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (k != 0) text += ' ';
    text += kDigits[s[k] >> 4];
    text += kDigits[s[k] & 0xF];
  }
  return text;
}

inline bool Same(const quornel::platform::Utf8Sequence& got, const Expected& want) {
  return got.length == want.length && got.needed == want.needed && got.prefix == want.prefix &&
         (got.length == 0 || got.value == want.value);
}

inline std::string Show(const quornel::platform::Utf8Sequence& got) {
  return "length " + std::to_string(got.length) + ", needed " + std::to_string(got.needed) +
         ", prefix " + std::to_string(got.prefix) + ", value " + std::to_string(got.value);
}

constexpr Expected Well(std::size_t length, char32_t value) { return {length, 0, length, value}; }
constexpr Expected Cut(std::size_t needed, std::size_t prefix) { return {0, needed, prefix, 0}; }
constexpr Expected Ill(std::size_t prefix) { return {0, 0, prefix, 0}; }

}  // namespace quornel::testing::utf8_expected
