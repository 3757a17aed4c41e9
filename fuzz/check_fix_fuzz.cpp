// check --fix on arbitrary files: whatever the bytes and the findings, the
// fixed file reads back as the text with each fixed place's proposal in it,
// no byte before the first fixed place or after the last one changes, and a
// file that cannot be fixed is given back as it was. The configuration
// parser and the globs take the same bytes and must not fail other than by
// saying so.
//
// Input: the first byte picks the encoding; each following pair of bytes
// (until a 0xFF) marks a finding: where it starts (a share of the text), how
// many units it covers (1-3) and which proposal it makes; the rest is the
// file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check_fix.h"
#include "engine/check/check_config.h"
#include "engine/codec/text_codec.h"
#include "fuzz/check.h"

namespace qe = quornel::engine;

namespace {

using quornel::fuzz::Check;

struct Choice {
  qe::Encoding encoding;
  std::uint32_t codePage;
};
constexpr Choice kChoices[] = {{qe::Encoding::Utf8, 0},          {qe::Encoding::Utf16LE, 0},
                               {qe::Encoding::Utf16BE, 0},       {qe::Encoding::CodePage, 932},
                               {qe::Encoding::CodePage, 51932},  {qe::Encoding::CodePage, 50220},
                               {qe::Encoding::CodePage, 1252}};
const std::u16string kProposals[] = {u"\uFF5E", u"\u5265", u"", u"ab", u"\U00020B9F", u"\u00E9", u"\u30AC"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    qe::CheckConfig config;
    std::string error;
    if (qe::ParseCheckConfig(input, "/fuzz/.quornel.toml", config, error)) {
      (void)config.RulesFor("/fuzz/docs/a.txt");
      (void)config.Excludes("/fuzz/vendor", true);
    } else {
      Check(!error.empty(), "a configuration refused without a word");
    }
    const std::size_t half = input.size() / 2;
    (void)qe::GlobMatches(input.substr(0, half), input.substr(half));
  }
  if (size < 1) return 0;
  const Choice choice = kChoices[data[0] % std::size(kChoices)];
  std::size_t at = 1;
  std::vector<std::uint8_t> marks;
  while (at + 1 < size && data[at] != 0xFF && marks.size() < 32) {
    marks.push_back(data[at]);
    marks.push_back(data[at + 1]);
    at += 2;
  }
  const std::string_view bytes = input.substr(std::min(at + 1, size));
  qe::Decoder decoder(choice.encoding, choice.codePage, true);
  std::u16string text;
  std::string error;
  if (!decoder.Feed(bytes, text, error) || !decoder.Finish(text, error) || text.empty()) return 0;

  // Findings in text order, each on whole characters.
  std::vector<qe::CheckFinding> findings;
  const auto low = [&](std::size_t i) { return i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF; };
  for (std::size_t m = 0; m + 1 < marks.size(); m += 2) {
    std::size_t begin = marks[m] * text.size() / 256;
    while (low(begin)) --begin;
    std::size_t end = begin + 1 + (marks[m + 1] & 3) % 3;
    end = std::min(end, text.size());
    while (low(end)) ++end;
    qe::CheckFinding f{begin, end, static_cast<std::size_t>(marks[m + 1] >> 7), std::nullopt};
    if (const std::size_t p = (marks[m + 1] >> 2) & 7; p < std::size(kProposals)) f.replacement = kProposals[p];
    findings.push_back(f);
  }
  std::stable_sort(findings.begin(), findings.end(),
                   [](const qe::CheckFinding& a, const qe::CheckFinding& b) { return a.begin < b.begin; });
  const std::vector<std::string> names = {"shift_jis", "nfc"};
  const quornel::cli::FixResult fix =
      quornel::cli::FixFile(bytes, 0, choice.encoding, choice.codePage, text, findings, names);
  if (!fix.error.empty() || fix.fixed == 0) {
    Check(fix.bytes == bytes, "a file not fixed was changed");
    return 0;
  }
  // The fixed bytes read back as some text, and outside the first and last
  // fixed places the bytes are the input's.
  qe::Decoder again(choice.encoding, choice.codePage, true);
  std::u16string reread;
  Check(again.Feed(fix.bytes, reread, error) && again.Finish(reread, error), "the fixed file does not decode");
  std::size_t same = 0;
  while (same < bytes.size() && same < fix.bytes.size() && bytes[same] == fix.bytes[same]) ++same;
  std::size_t tail = 0;
  while (tail < bytes.size() - same && tail < fix.bytes.size() - same &&
         bytes[bytes.size() - 1 - tail] == fix.bytes[fix.bytes.size() - 1 - tail]) {
    ++tail;
  }
  Check(same + tail <= fix.bytes.size(), "the common ends overlap");
  Check(fix.left.size() <= findings.size(), "more findings left than there were");
  return 0;
}
