// QuornelFilterChangeSet against the filters themselves, through the host
// protocol: every code point outside a filter's set comes out of the filter
// as it went in, alone and among other characters, and every code point the
// filter changes alone is in the set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "common/plugin_module.h"
#include "plugin/host_extensions.h"
#include "platform/unicode_text.h"
#include "plugin/plugin.h"

namespace {

using ChangeSetProc = const QuornelCodePointRange* (*)(int, std::uint32_t*);

constexpr char32_t kCodePoints = 0x110000;

bool Askable(char32_t c) { return c != 0 && c != u'\n' && !(c >= 0xD800 && c <= 0xDFFF); }

bool IsNormalization(int index) { return index == 6 || index == 7; }

// U+FDD0-U+FDEF and the last two code points of each plane: normalization
// refuses a text that holds one and hands it back whole, so the long texts
// for NFC and NFD leave them out, and each is tried alone.
bool IsNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// The code points a filter is tried on in one long text.
bool InLongText(int index, char32_t c) { return Askable(c) && !(IsNormalization(index) && IsNoncharacter(c)); }

bool In(std::span<const QuornelCodePointRange> set, char32_t c) {
  const auto after = std::upper_bound(set.begin(), set.end(), c,
                                      [](char32_t v, const QuornelCodePointRange& r) { return v < r.first; });
  return after != set.begin() && c <= std::prev(after)->last;
}

// The lines of `text`, each without its line feed.
std::vector<std::u16string_view> Lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(u'\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class ChangeSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    void* module = quornel::testing::OpenModule(QUORNEL_PLUGIN_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    const auto entry = reinterpret_cast<TPluginEntryProc>(quornel::testing::ModuleSymbol(module, "filPlugin"));
    changeSet_ = reinterpret_cast<ChangeSetProc>(quornel::testing::ModuleSymbol(module, "QuornelFilterChangeSet"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(changeSet_, nullptr);
    char16_t name[64]{};
    char16_t version[128]{};
    descriptor_.NameBuffer = name;
    descriptor_.VersionBuffer = version;
    ASSERT_EQ(entry(&descriptor_), 5002);
    descriptor_.NameBuffer = descriptor_.VersionBuffer = nullptr;
    TPluginInitInfo init{nullptr, u"", u""};
    descriptor_.InitProc(&init);
  }
  static void TearDownTestSuite() { descriptor_.FinishProc(); }

  static std::u16string Exec(int index, const std::u16string& text) {
    TFilterExecInfo info{};
    info.Index = index;
    info.Text = text.c_str();
    const char16_t* result = descriptor_.ExecuteProc(&info);
    return result == nullptr ? u"" : result;
  }

  // A code point of the set that the filter changes alone: put at the end
  // of a long text, it shows that the filter worked on the text rather than
  // handing it back whole.
  static std::u16string ChangedAlone(int index) {
    for (const QuornelCodePointRange& range : SetOf(index)) {
      for (char32_t c = range.first; c <= range.last; ++c) {
        std::u16string alone;
        quornel::platform::AppendUtf16(alone, c);
        if (Askable(c) && !IsNoncharacter(c) && Exec(index, alone) != alone) return alone;
      }
    }
    ADD_FAILURE() << "filter " << index << " changes no code point of its set";
    return u"";
  }

  static std::span<const QuornelCodePointRange> SetOf(int index) {
    std::uint32_t count = 12345;
    const QuornelCodePointRange* ranges = changeSet_(index, &count);
    if (ranges == nullptr) {
      EXPECT_EQ(count, 0u);
      return {};
    }
    return {ranges, count};
  }

  // The filters that give a set here: NFC and NFD have none on Windows.
  static std::vector<int> FiltersWithSets() {
#if defined(_WIN32)
    return {0, 1, 2, 3, 4, 5, 8};
#else
    return {0, 1, 2, 3, 4, 5, 6, 7, 8};
#endif
  }

  static inline ChangeSetProc changeSet_ = nullptr;
  static inline TPluginDescriptor descriptor_{};
};

TEST_F(ChangeSet, SetsAreSortedDisjointAndApartAndOnlyTheFiltersThatCanSayGiveOne) {
  for (const int index : FiltersWithSets()) {
    SCOPED_TRACE(index);
    std::uint32_t count = 0;
    const QuornelCodePointRange* ranges = changeSet_(index, &count);
    ASSERT_NE(ranges, nullptr);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(changeSet_(index, nullptr), ranges) << "made once and kept";
    for (std::uint32_t i = 0; i < count; ++i) {
      EXPECT_LE(ranges[i].first, ranges[i].last);
      EXPECT_LE(ranges[i].last, 0x10FFFFu);
      if (i > 0) {
        EXPECT_GT(ranges[i].first, ranges[i - 1].last + 1) << "ranges " << i - 1 << " and " << i;
      }
    }
  }
  // Filter 9 asks a person; the rest name no filter.
  for (const int index : {9, -1, 10}) {
    std::uint32_t count = 7;
    EXPECT_EQ(changeSet_(index, &count), nullptr) << index;
    EXPECT_EQ(count, 0u) << index;
  }
#if defined(_WIN32)
  EXPECT_EQ(changeSet_(6, nullptr), nullptr);
  EXPECT_EQ(changeSet_(7, nullptr), nullptr);
#endif
}

// Each code point outside the set, a line each, in each context: the
// filter gives the text back as it is.
TEST_F(ChangeSet, EveryCodePointOutsideTheSetIsLeftAsItIs) {
  struct Context {
    std::u16string before, after;
    bool normalizationOnly;
  };
  const Context contexts[] = {
      {u"", u"", false},
      {u"a", u"b", false},     // between ASCII letters
      {u"\u304B", u"", true},  // after か, which a following voiced mark joins under NFC
  };
  for (const int index : FiltersWithSets()) {
    const std::span<const QuornelCodePointRange> set = SetOf(index);
    for (const Context& context : contexts) {
      if (context.normalizationOnly && !IsNormalization(index)) continue;
      SCOPED_TRACE(testing::Message() << "filter " << index << " after " << context.before.size() << " unit(s)");
      std::u16string text;
      text.reserve(kCodePoints * 6);
      for (char32_t c = 1; c < kCodePoints; ++c) {
        if (!InLongText(index, c) || In(set, c)) continue;
        text += context.before;
        quornel::platform::AppendUtf16(text, c);
        text += context.after;
        text += u'\n';
      }
      const std::size_t body = text.size();
      text += ChangedAlone(index);
      const std::u16string result = Exec(index, text);
      EXPECT_NE(std::u16string_view(result).substr(body), std::u16string_view(text).substr(body))
          << "the filter worked on the text";
      if (result.compare(0, body, text, 0, body) == 0) continue;
      const std::vector<std::u16string_view> in = Lines(text), out = Lines(result);
      for (std::size_t i = 0; i + 1 < std::min(in.size(), out.size()); ++i) {
        ASSERT_EQ(out[i], in[i]) << "line " << i;
      }
      ADD_FAILURE() << "the lines differ in number";
    }
  }
}

TEST_F(ChangeSet, EveryCodePointTheFilterChangesAloneIsInTheSet) {
  for (const int index : FiltersWithSets()) {
    SCOPED_TRACE(testing::Message() << "filter " << index);
    const std::span<const QuornelCodePointRange> set = SetOf(index);
    std::u16string text;
    std::vector<char32_t> points;
    for (char32_t c = 1; c < kCodePoints; ++c) {
      if (!InLongText(index, c)) continue;
      points.push_back(c);
      quornel::platform::AppendUtf16(text, c);
      text += u'\n';
    }
    const std::u16string result = Exec(index, text);
    const std::vector<std::u16string_view> in = Lines(text), out = Lines(result);
    ASSERT_EQ(in.size(), out.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (out[i] == in[i]) continue;
      ++changed;
      EXPECT_TRUE(In(set, points[i])) << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(points[i]);
    }
    EXPECT_GT(changed, 0u) << "the filter changes some code point alone";
  }
}

TEST_F(ChangeSet, NormalizationLeavesEachNoncharacterAloneAsItIs) {
  for (const int index : FiltersWithSets()) {
    if (!IsNormalization(index)) continue;
    for (char32_t c = 1; c < kCodePoints; ++c) {
      if (!IsNoncharacter(c)) continue;
      std::u16string text;
      quornel::platform::AppendUtf16(text, c);
      EXPECT_EQ(Exec(index, text), text) << "filter " << index << " U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
}

}  // namespace
