// The check rules built the fast way (the plug-in's change sets, the byte
// tables' shortcuts) against the reference that asks about every code point,
// and the host's reading of a plug-in's change sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/check/check_rules.h"
#include "engine/filters/plugin_host.h"
#include "engine/loaded_plugin.h"
#include "plugin/host_extensions.h"
#include "plugin/plugin.h"

namespace quornel::engine {
namespace {

// Every rule that asks the plug-in or the code page about code points.
const std::vector<std::string> kProbingRules = {
    "shift_jis",        "ansi",     "cp932",    "cp932-reverse", "jisx0208", "jisx0208-reverse",
    "jisx0213-to-0208", "jisx0208-to-0213", "sjis-auto"};

// The plug-in linked into this program, as a host sees it: with or without
// its change sets.
PluginEntries LinkedEntries(bool changeSets) {
  return {&filPlugin, &QuornelGetVersionInfo, &QuornelTakeMessages, &QuornelTakeFilterFailures,
          changeSets ? &QuornelFilterChangeSet : nullptr};
}

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Scans every code point but U+0000, a line each, a block at a time, and
// holds the two rule sets to the same findings: each code point flagged by
// the same rules with the same proposals.
void ExpectSameFindings(const CheckRules& expected, const CheckRules& actual) {
  ASSERT_EQ(expected.Names(), actual.Names());
  constexpr char32_t kBlock = 0x4000;
  for (char32_t first = 1; first < 0x110000; first += kBlock) {
    std::u16string text;
    std::vector<char32_t> lineOf;  // the code point each unit belongs to
    for (char32_t c = first; c < first + kBlock && c < 0x110000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (c >= 0x10000) {
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        lineOf.insert(lineOf.end(), {c, c});
      } else {
        text += static_cast<char16_t>(c);
        lineOf.push_back(c);
      }
      text += u'\n';
      lineOf.push_back(c);
    }
    std::vector<CheckFinding> want, got;
    expected.Scan(text, want);
    actual.Scan(text, got);
    const std::size_t common = std::min(want.size(), got.size());
    for (std::size_t i = 0; i < common; ++i) {
      const CheckFinding& w = want[i];
      const CheckFinding& g = got[i];
      if (w.begin == g.begin && w.end == g.end && w.rule == g.rule && w.replacement == g.replacement) continue;
      FAIL() << "at " << Hex(lineOf[std::min(w.begin, g.begin)]) << ": the reference has "
             << expected.Names()[w.rule] << " at " << Hex(lineOf[w.begin])
             << (w.replacement ? " with a proposal" : " without one") << ", the fast rules "
             << actual.Names()[g.rule] << " at " << Hex(lineOf[g.begin])
             << (g.replacement ? " with a proposal" : " without one");
    }
    ASSERT_EQ(want.size(), got.size()) << "findings from " << Hex(first);
  }
}

class ChangeSetRulesTest : public quornel::testing::LoadedPluginTest {};

TEST_F(ChangeSetRulesTest, TheShortcutsBuildWhatAskingAboutEveryCodePointBuilds) {
  // Byte tables of one and two bytes (51932 is built from 932 at run
  // time), and a stateful code page, which takes the reference way.
  for (const std::uint32_t codePage : {932u, 1252u, 20127u, 51932u, 50220u}) {
    SCOPED_TRACE(::testing::Message() << "code page " << codePage);
    std::string error;
    const auto reference =
        CheckRules::Make(kProbingRules, *plugin_, codePage, error, CheckRules::Probe::kEveryCodePoint);
    ASSERT_NE(reference, nullptr) << error;
    const auto fast = CheckRules::Make(kProbingRules, *plugin_, codePage, error);
    ASSERT_NE(fast, nullptr) << error;
    ExpectSameFindings(*reference, *fast);
  }
}

// A plug-in without the extension (an older one) is asked about every code
// point, and the rules come out the same.
TEST_F(ChangeSetRulesTest, APluginWithoutChangeSetsIsAskedAboutEveryCodePoint) {
  PluginHost older;
  std::string error;
  ASSERT_TRUE(older.Attach(LinkedEntries(false), "Quornel (linked in, no change sets)", error)) << error;
  for (int filter = 0; filter < 10; ++filter) EXPECT_EQ(older.ChangeSet(filter), std::nullopt) << filter;
  const auto fromOlder = CheckRules::Make(kProbingRules, older, 932, error);
  ASSERT_NE(fromOlder, nullptr) << error;
  const auto withSets = CheckRules::Make(kProbingRules, *plugin_, 932, error);
  ASSERT_NE(withSets, nullptr) << error;
  ExpectSameFindings(*fromOlder, *withSets);
}

// The host takes a plug-in's set only when it keeps the promise of the
// extension: ranges in order, apart, within the code points.
TEST(PluginHostChangeSet, ASetThatBreaksTheRulesIsNoSet) {
  struct Case {
    std::vector<QuornelCodePointRange> ranges;
    bool given;  // the plug-in gives a pointer at all
    std::optional<std::vector<CodePointRange>> expected;
    const char* why;
  };
  static const Case cases[] = {
      {{{0x41, 0x42}, {0x2014, 0x2014}, {0x20B9F, 0x20B9F}}, true,
       std::vector<CodePointRange>{{0x41, 0x42}, {0x2014, 0x2014}, {0x20B9F, 0x20B9F}}, "a good set"},
      {{}, true, std::vector<CodePointRange>{}, "an empty set: the filter changes nothing"},
      {{}, false, std::nullopt, "no set"},
      {{{0x50, 0x60}, {0x41, 0x42}}, true, std::nullopt, "out of order"},
      {{{0x41, 0x50}, {0x50, 0x60}}, true, std::nullopt, "overlapping"},
      {{{0x41, 0x4F}, {0x50, 0x60}}, true, std::nullopt, "adjacent ranges, which should be one"},
      {{{0x42, 0x41}}, true, std::nullopt, "a range that ends before it starts"},
      {{{0x10FFFF, 0x110000}}, true, std::nullopt, "beyond the last code point"},
  };
  static const Case* current = nullptr;
  const auto fake = [](int, std::uint32_t* count) -> const QuornelCodePointRange* {
    *count = current->given ? static_cast<std::uint32_t>(current->ranges.size()) : 0;
    static const QuornelCodePointRange none{0, 0};
    if (!current->given) return nullptr;
    return current->ranges.empty() ? &none : current->ranges.data();
  };
  PluginEntries entries = LinkedEntries(false);
  entries.filterChangeSet = fake;
  PluginHost host;
  std::string error;
  ASSERT_TRUE(host.Attach(entries, "a plug-in with made-up sets", error)) << error;
  for (const Case& c : cases) {
    current = &c;
    EXPECT_EQ(host.ChangeSet(0), c.expected) << c.why;
  }
}

}  // namespace
}  // namespace quornel::engine
