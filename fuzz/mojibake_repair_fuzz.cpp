// The repair on any text: it never fails, and what it reports is what it
// did. Each change lies in order inside the text, its `before` is the text
// there, putting every `after` in its place gives the repaired text, and a
// text it left alone comes back unchanged. The input's bytes are UTF-16LE
// units, or, when the first byte is odd, bytes read as Windows-1252 or
// CP932 of UTF-8 (so that garbled stretches are common, not rare). The
// UTF-8 form, which reads only the lines it must, repairs the text as the
// whole is repaired.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/repair/mojibake_repair.h"
#include "engine/repair/readings.h"
#include "platform/unicode_text.h"
#include "fuzz/check.h"

namespace repair = quornel::engine::repair;
using quornel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  std::u16string text;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(rest[i]) |
                                           static_cast<std::uint8_t>(rest[i + 1]) << 8));
    }
  } else {
    const auto reading = (data[0] & 2) != 0 ? repair::Reading::kCp932 : repair::Reading::kCp1252;
    text = repair::ReadingTable::Of(reading).Read(rest);
  }
  repair::RepairOptions options;
  options.minConfidence = (data[0] >> 2) / 63.0;
  const repair::Repaired repaired = repair::RepairText(text, options);
  std::u16string rebuilt;
  std::size_t at = 0;
  for (const repair::Change& change : repaired.changes) {
    Check(change.start >= at && change.start < change.end && change.end <= text.size(), "a change out of order");
    Check(text.substr(change.start, change.end - change.start) == change.before, "before is not the text there");
    Check(change.before != change.after, "a change that changes nothing");
    Check(change.confidence >= options.minConfidence && change.confidence <= 1.0, "confidence out of range");
    rebuilt.append(text, at, change.start - at);
    rebuilt += change.after;
    at = change.end;
  }
  rebuilt.append(text, at);
  Check(rebuilt == repaired.text, "the changes do not make the repaired text");

  const std::string bytes = quornel::platform::Utf8Lenient(text);
  const std::u16string decoded = quornel::platform::Utf16Lenient(bytes);
  const auto lines = repair::RepairUtf8(bytes, options);
  Check(lines.has_value(), "UTF-8 refused");
  std::string joined;
  std::size_t copied = 0;
  for (const repair::RepairedLine& line : lines->lines) {
    Check(line.start >= copied && line.end >= line.start && line.end <= bytes.size(), "a line out of order");
    joined.append(bytes, copied, line.start - copied);
    joined += quornel::platform::Utf8Lenient(line.repaired.text);
    copied = line.end;
  }
  joined.append(bytes, copied);
  const std::u16string whole = decoded == text ? repaired.text : repair::RepairText(decoded, options).text;
  Check(joined == quornel::platform::Utf8Lenient(whole), "the UTF-8 form repairs otherwise");
  return 0;
}
