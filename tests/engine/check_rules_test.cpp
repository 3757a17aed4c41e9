// The check rules against the filters they stand for, the places and the
// messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/check/check_report.h"
#include "engine/check/check_rules.h"
#include "engine/filters/plugin_host.h"
#include "engine/loaded_plugin.h"

namespace quornel::engine {
namespace {


// A text with something for every rule: look-alikes of each mapping table,
// JIS X 0213 characters, decomposed and half-width kana, what CP932 lacks.
const std::u16string kCorpus =
    u"abc\u301C\uFF5E\u2212\uFF0D\u2014\u2015\u00A2\uFFE0\u2016\u2225\u203E\uFFE3\n"
    u"\u525D\u5265\U00020B9F\u53F1\u9AD9\u9AD8 \u304B\u3099\u304C \uFF76\uFF9E\uFF8A\uFF9F\uFF71\n"
    u"e\u0301\u00E9 \uAC00\u1100\u1161 \U0001F600 \u2460\u2170 \u00A5\u203E \u304B\u309A\u31F7\u309A\n";

class CheckRulesTest : public quornel::testing::LoadedPluginTest {
 protected:

  static std::unique_ptr<CheckRules> Rules(const std::vector<std::string>& names) {
    std::string error;
    auto rules = CheckRules::Make(names, *plugin_, 932, error);
    EXPECT_NE(rules, nullptr) << error;
    return rules;
  }

  // The text with every finding replaced by its proposal.
  static std::u16string Applied(std::u16string_view text, const std::vector<CheckFinding>& findings) {
    std::u16string out;
    std::size_t at = 0;
    for (const CheckFinding& f : findings) {
      out.append(text.substr(at, f.begin - at));
      out.append(f.replacement ? *f.replacement : std::u16string(text.substr(f.begin, f.end - f.begin)));
      at = f.end;
    }
    out.append(text.substr(at));
    return out;
  }

};


// The rules learn each filter's mapping one code point at a time; applying
// their proposals must give what the filter makes of the whole text.
TEST_F(CheckRulesTest, EachFilterRuleProposesWhatTheFilterWrites) {
  for (int filter = 0; filter < 9; ++filter) {
    SCOPED_TRACE(kShortNames[filter]);
    const auto rules = Rules({kShortNames[filter]});
    std::vector<CheckFinding> findings;
    rules->Scan(kCorpus, findings);
    const std::u16string whole = plugin_->Execute(filter, kCorpus.c_str());
    EXPECT_EQ(Applied(kCorpus, findings), whole);
    EXPECT_EQ(findings.empty(), whole == kCorpus) << "a rule finds something exactly where its filter changes the text";
    for (const CheckFinding& f : findings) EXPECT_NE(f.replacement, std::nullopt);
  }
}

struct Expected {
  std::size_t line, column, endColumn;
  std::string rule;
  std::u32string found;
  std::optional<std::u32string> replacement;
};

TEST_F(CheckRulesTest, FindingsArePlacedInCharactersAndProposeTheRightText) {
  const auto rules = Rules({"jisx0213-to-0208", "ansi", "jis-charset", "hankaku-kana", "nfc"});
  const std::u16string text =
      u"\U00020B9F\u525D\n"                     // 𠮟 takes one column
      u"\uFF76\uFF9E\uFF71\uFF9E\uFF8A\uFF9F\n"  // ｶﾞ and ﾊﾟ join; ｱﾞ has no composed form
      u"\u304B\u3099 \u304B\u309A\n"            // decomposed が; か゚ is one JIS X 0213 character
      u"\uAC00\U0001F600\u301C\n";
  std::vector<CheckFinding> findings;
  rules->Scan(text, findings);
  const std::vector<LocatedFinding> located = Locate(text, findings, rules->Names());
  const std::vector<Expected> expected = {
      {1, 1, 2, "jisx0213-to-0208", U"\U00020B9F", U"\u53F1"},
      {1, 1, 2, "ansi", U"\U00020B9F", std::nullopt},  // two units, each the default character
      {1, 2, 3, "jisx0213-to-0208", U"\u525D", U"\u5265"},
      {1, 2, 3, "ansi", U"\u525D", std::nullopt},
      {2, 1, 3, "hankaku-kana", U"\uFF76\uFF9E", U"\u30AC"},
      {2, 3, 4, "hankaku-kana", U"\uFF71", U"\u30A2"},
      {2, 4, 5, "hankaku-kana", U"\uFF9E", U"\u309B"},
      {2, 5, 7, "hankaku-kana", U"\uFF8A\uFF9F", U"\u30D1"},
      {3, 1, 3, "nfc", U"\u304B\u3099", U"\u304C"},
      {3, 2, 3, "ansi", U"\u3099", std::nullopt},
      {3, 2, 3, "jis-charset", U"\u3099", std::nullopt},
      {3, 5, 6, "ansi", U"\u309A", std::nullopt},
      {4, 1, 2, "ansi", U"\uAC00", std::nullopt},
      {4, 1, 2, "jis-charset", U"\uAC00", std::nullopt},
      {4, 2, 3, "ansi", U"\U0001F600", std::nullopt},
      {4, 2, 3, "jis-charset", U"\U0001F600", std::nullopt},
      {4, 3, 4, "ansi", U"\u301C", std::nullopt},
  };
  ASSERT_EQ(located.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const LocatedFinding& got = located[i];
    const Expected& want = expected[i];
    EXPECT_EQ((std::vector<std::size_t>{got.line, got.column, got.endColumn}),
              (std::vector<std::size_t>{want.line, want.column, want.endColumn}));
    EXPECT_EQ(got.rule, want.rule);
    EXPECT_EQ(got.found, want.found);
    EXPECT_EQ(got.replacement, want.replacement);
  }
  EXPECT_EQ(Describe(located[2], 932),
            "U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 U+5265 CJK UNIFIED IDEOGRAPH-5265");
  EXPECT_EQ(Describe(located[13], 932), "U+AC00 HANGUL SYLLABLE GA (not in JIS X 0213:2004)");
  EXPECT_EQ(Describe(located[16], 932), "U+301C WAVE DASH (code page 932 has no look-alike)");
}

TEST_F(CheckRulesTest, UnknownRulesAreRefusedByName) {
  std::string error;
  EXPECT_EQ(CheckRules::Make({"cp932", "sjis-replace"}, *plugin_, 932, error), nullptr);
  EXPECT_NE(error.find("unknown rule 'sjis-replace'"), std::string::npos) << error;
}

TEST(JisCharsetGenerator, CommittedTableIsCurrent) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = "python3 " QUORNEL_SOURCE_DIR "/tables/jis/gen_jis_charset.py --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace quornel::engine
