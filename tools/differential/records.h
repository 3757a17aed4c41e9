// The result file: one result per line, "entry<TAB>key<TAB>value", in an
// order fixed by the inputs, so that the files of two builds compare line by
// line. Values are hexadecimal: UTF-16 units joined by '.', bytes run
// together, "-" for an empty result, "!" and a number for a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace differential {

class Records {
 public:
  explicit Records(std::FILE* out) : out_(out) {}

  void Put(std::string_view entry, std::string_view key, std::string_view value);

  // The results of one block of items (256 characters, or a lead byte's 256
  // trail bytes), one token each, separated by spaces; a run of three or
  // more equal tokens is written once as "token*count". The comparison
  // expands the runs again, so that a difference is found item by item.
  void PutBlock(std::string_view entry, std::string_view key,
                const std::vector<std::string>& tokens);

  [[nodiscard]] std::size_t Count() const { return count_; }

 private:
  std::FILE* out_;
  std::size_t count_ = 0;
};

// "304B.3099"; "-" for the empty text.
[[nodiscard]] std::string UnitsHex(std::u16string_view units);
// "82A9"; "-" for no bytes.
[[nodiscard]] std::string BytesHex(std::string_view bytes);
// `value` in upper-case hexadecimal, at least `digits` digits.
[[nodiscard]] std::string Hex(std::uint32_t value, int digits);
// Values joined by ','.
[[nodiscard]] std::string Joined(const std::vector<std::int64_t>& values);

}  // namespace differential
