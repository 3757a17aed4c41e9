#include "tools/differential/records.h"

namespace differential {

void Records::Put(std::string_view entry, std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(entry.size() + key.size() + value.size() + 3);
  line.append(entry).append(1, '\t').append(key).append(1, '\t').append(value).append(1, '\n');
  std::fwrite(line.data(), 1, line.size(), out_);
  ++count_;
}

void Records::PutBlock(std::string_view entry, std::string_view key,
                       const std::vector<std::string>& tokens) {
  std::string value;
  for (std::size_t i = 0; i < tokens.size();) {
    std::size_t run = 1;
    while (i + run < tokens.size() && tokens[i + run] == tokens[i]) ++run;
    if (!value.empty()) value.push_back(' ');
    if (run >= 3) {
      value.append(tokens[i]).append(1, '*').append(std::to_string(run));
      i += run;
    } else {
      value.append(tokens[i]);
      ++i;
    }
  }
  Put(entry, key, value);
}

std::string Hex(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(text.size()) < digits) text.insert(text.begin(), '0');
  return text;
}

std::string UnitsHex(std::u16string_view units) {
  if (units.empty()) return "-";
  std::string text;
  text.reserve(units.size() * 5);
  for (const char16_t unit : units) {
    if (!text.empty()) text.push_back('.');
    text.append(Hex(unit, 4));
  }
  return text;
}

std::string BytesHex(std::string_view bytes) {
  if (bytes.empty()) return "-";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) text.append(Hex(static_cast<unsigned char>(byte), 2));
  return text;
}

std::string Joined(const std::vector<std::int64_t>& values) {
  std::string text;
  for (const std::int64_t value : values) {
    if (!text.empty()) text.push_back(',');
    text.append(std::to_string(value));
  }
  return text.empty() ? "-" : text;
}

}  // namespace differential
