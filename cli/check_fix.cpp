#include "cli/check_fix.h"

#include <algorithm>
#include <optional>

#include "cli/i18n.h"
#include "platform/unicode_text.h"

namespace quornel::cli {

using namespace engine;

namespace {

// The bytes `text` takes in the encoding of the file: what a fresh encoder
// writes for it, or none when it writes a substitute for some character.
std::optional<std::string> Encoded(std::u16string_view text, Encoding encoding, std::uint32_t codePage) {
  Encoder encoder(encoding, codePage);
  std::string out;
  std::string error;
  if (!encoder.Encode(text, out, error) || !encoder.Finish(out, error) || encoder.Substitutes() != 0) {
    return std::nullopt;
  }
  return out;
}

// The byte order of UTF-16 the file was read in: its mark, else
// little-endian, as the decoder reads it.
Encoding Utf16Order(std::string_view bytes) {
  return bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF' ? Encoding::Utf16BE : Encoding::Utf16LE;
}

}  // namespace

FixResult FixFile(std::string_view bytes, std::size_t prefix, Encoding encoding, std::uint32_t codePage,
                  std::u16string_view text, const std::vector<CheckFinding>& findings,
                  const std::vector<std::string>& ruleNames) {
  FixResult result;
  result.bytes = std::string(bytes);
  if (encoding == Encoding::Utf16) encoding = Utf16Order(bytes.substr(0, prefix));

  std::string fixedBytes(bytes.substr(0, prefix));
  std::u16string fixedText;
  std::size_t textAt = 0;             // text copied up to here
  std::size_t byteAt = prefix;        // and its bytes up to here
  std::vector<char> standing(findings.size(), 1);
  for (const FindingPlace& place : GroupByPlace(findings, ruleNames)) {
    const CheckFinding& speaker = findings[place.speaker];
    if (!speaker.replacement) {
      ++result.noProposal;
      continue;
    }
    // The speaker's proposal stands for its own characters; the place may
    // reach further (another rule's longer finding), and those characters
    // stay as they are.
    const std::optional<std::string> proposal = Encoded(*speaker.replacement, encoding, codePage);
    const std::optional<std::string> before = Encoded(text.substr(textAt, speaker.begin - textAt), encoding, codePage);
    const std::optional<std::string> found =
        Encoded(text.substr(speaker.begin, speaker.end - speaker.begin), encoding, codePage);
    if (!before || !found) {
      // The text's own characters do not encode back to as many bytes as
      // they were read from: no offset can be trusted.
      result.error = _("its characters do not encode back in the encoding it was read in");
      return result;
    }
    if (!proposal) {
      ++result.notCarried;
      continue;
    }
    if (byteAt + before->size() + found->size() > bytes.size()) {
      result.error = _("its bytes and its characters do not line up");
      return result;
    }
    fixedBytes.append(bytes.substr(byteAt, before->size()));
    fixedBytes.append(*proposal);
    fixedText.append(text.substr(textAt, speaker.begin - textAt));
    fixedText.append(*speaker.replacement);
    byteAt += before->size() + found->size();
    textAt = speaker.end;
    standing[place.speaker] = 0;
    for (const std::size_t other : place.others) {
      // A finding inside the speaker's characters goes with them.
      if (findings[other].begin >= speaker.begin && findings[other].end <= speaker.end) standing[other] = 0;
    }
    ++result.fixed;
  }
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (standing[i]) result.left.push_back(i);
  }
  if (result.fixed == 0) return result;
  fixedBytes.append(bytes.substr(byteAt));
  fixedText.append(text.substr(textAt));

  // The proof: the fixed bytes read back as the fixed text.
  Decoder decoder(encoding, codePage, true);
  std::u16string reread;
  std::string error;
  if (!decoder.Feed(std::string_view(fixedBytes).substr(prefix), reread, error) ||
      !decoder.Finish(reread, error) || reread != fixedText) {
    result.error = _("its encoding has shift states, and a fix would move bytes outside the findings");
    result.fixed = 0;
    result.left.clear();
    for (std::size_t i = 0; i < findings.size(); ++i) result.left.push_back(i);
    return result;
  }
  result.bytes = std::move(fixedBytes);
  return result;
}

namespace {

std::vector<std::string_view> Lines(std::string_view bytes, bool utf16, bool bigEndian) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  const std::size_t step = utf16 ? 2 : 1;
  for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
    const bool lf = utf16 ? (bigEndian ? bytes[i] == 0 && bytes[i + 1] == '\n' : bytes[i] == '\n' && bytes[i + 1] == 0)
                          : bytes[i] == '\n';
    if (lf) {
      lines.push_back(bytes.substr(start, i + step - start));
      start = i + step;
    }
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

std::string Shown(std::string_view line, bool utf16, bool bigEndian) {
  if (!utf16) return std::string(line);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
    const auto hi = static_cast<unsigned char>(line[bigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(line[bigEndian ? i + 1 : i]);
    units.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  return platform::Utf8Lenient(units);
}

void AppendLine(std::string& out, char mark, std::string_view line, bool utf16, bool bigEndian) {
  std::string shown = Shown(line, utf16, bigEndian);
  out += mark;
  if (!shown.empty() && shown.back() == '\n') {
    out += shown;
  } else {
    out += shown + "\n\\ No newline at end of file\n";
  }
}

}  // namespace

std::string UnifiedDiff(const std::string& name, std::string_view before, std::string_view after,
                        Encoding encoding) {
  if (before == after) return "";
  const bool utf16 = encoding == Encoding::Utf16 || encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
  const bool bigEndian =
      encoding == Encoding::Utf16BE || (encoding == Encoding::Utf16 && Utf16Order(before) == Encoding::Utf16BE);
  const std::vector<std::string_view> a = Lines(before, utf16, bigEndian);
  const std::vector<std::string_view> b = Lines(after, utf16, bigEndian);
  const std::size_t n = std::min(a.size(), b.size());
  constexpr std::size_t kContext = 3;
  std::string out = "--- a/" + name + "\n+++ b/" + name + "\n";
  std::size_t i = 0;
  while (i < n) {
    if (a[i] == b[i]) {
      ++i;
      continue;
    }
    // A hunk: from the context before this change to the context after the
    // last change that lies within twice the context of the one before.
    const std::size_t first = i >= kContext ? i - kContext : 0;
    std::size_t last = i;  // the last changed line of the hunk
    for (std::size_t j = i + 1; j < n && j <= last + 2 * kContext; ++j) {
      if (a[j] != b[j]) last = j;
    }
    const std::size_t end = std::min(n, last + kContext + 1);
    out += "@@ -" + std::to_string(first + 1) + "," + std::to_string(end - first) + " +" + std::to_string(first + 1) +
           "," + std::to_string(end - first) + " @@\n";
    for (std::size_t j = first; j < end;) {
      if (a[j] == b[j]) {
        AppendLine(out, ' ', a[j++], utf16, bigEndian);
        continue;
      }
      std::size_t run = j;
      while (run < end && a[run] != b[run]) ++run;
      for (std::size_t k = j; k < run; ++k) AppendLine(out, '-', a[k], utf16, bigEndian);
      for (std::size_t k = j; k < run; ++k) AppendLine(out, '+', b[k], utf16, bigEndian);
      j = run;
    }
    i = end;
  }
  return out;
}

}  // namespace quornel::cli
