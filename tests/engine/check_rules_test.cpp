// The check rules against the filters they stand for, the places and the
// messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/check/check_report.h"
#include "engine/check/check_rules.h"
#include "engine/codec/encoding_names.h"
#include "engine/codec/text_codec.h"
#include "engine/codec/text_convert.h"
#include "engine/filters/lookalikes.h"
#include "engine/filters/plugin_host.h"
#include "engine/text/character_labels.h"
#include "engine/loaded_plugin.h"
#include "platform/unicode_text.h"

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

// Long texts of ASCII runs, line feeds, kana, pairs and characters the
// rule flags, in random order: the scan, which passes over ASCII eight
// units at a time, finds exactly the flagged characters, and the lines and
// columns, counted eight units at a time, are those of a walk unit by unit
// (lone surrogates included, each a column of its own).
TEST_F(CheckRulesTest, LongTextsArePlacedAsAWalkUnitByUnitPlacesThem) {
  const auto rules = Rules({"shift_jis"});
  const std::u16string pieces[] = {u"a", u"abcdefghijklmnop", u"\n", u"\u3042", u"\u6F22\u5B57",
                                   u"\u301C", u"\U0001F600", u"\U00020B9F", u"\xD800z", u"y\xDC00", u"\n\n"};
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::u16string text;
    while (text.size() < 4000) text += pieces[random() % std::size(pieces)];
    // The flagged characters: the wave dash and the two beyond the BMP.
    std::vector<std::size_t> flagged;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\u301C' || (text[i] == 0xD83D && i + 1 < text.size() && text[i + 1] == 0xDE00) ||
          (text[i] == 0xD842 && i + 1 < text.size() && text[i + 1] == 0xDF9F)) {
        flagged.push_back(i);
      }
    }
    std::vector<CheckFinding> findings;
    rules->Scan(text, findings);
    std::vector<std::size_t> found;
    for (const CheckFinding& f : findings) {
      if (text[f.begin] < 0xD800 || text[f.begin] > 0xDFFF || f.end - f.begin == 2) found.push_back(f.begin);
    }
    EXPECT_EQ(found, flagged) << "round " << round;

    // Findings at places far enough apart for the eight-unit steps between
    // them, placed against the walk.
    std::vector<CheckFinding> places;
    for (std::size_t i = round % 5; i < text.size(); i += 13 + random() % 40) {
      places.push_back({i, i + 1, 0, std::nullopt});
    }
    const std::vector<LocatedFinding> located = Locate(text, places, rules->Names());
    std::size_t line = 1, column = 1, differing = 0, next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (next < places.size() && places[next].begin == i) {
        if (located[next].line != line || located[next].column != column) ++differing;
        ++next;
      }
      if (text[i] == u'\n') {
        ++line;
        column = 1;
      } else if (!(text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF)) {
        ++column;
      }
    }
    EXPECT_EQ(differing, 0u) << "round " << round;
  }
}

// `input` fed to a PieceScanner `pieceBytes` at a time.
bool ScanInPieces(const CheckRules& rules, Decoder& decoder, std::string_view input, std::size_t pieceBytes,
                  std::vector<LocatedFinding>& located, std::string& error) {
  PieceScanner scanner(rules, decoder, located);
  for (std::size_t at = 0; at < input.size(); at += pieceBytes) {
    if (!scanner.Feed(input.substr(at, pieceBytes), error)) return false;
  }
  return scanner.Finish(error);
}

TEST_F(CheckRulesTest, TextsScannedInPiecesGiveWhatTheWholeGives) {
  // Every rule, over lines that start with marks and voiced marks, CR LF,
  // a line longer than a piece, and a text that ends without a line feed;
  // decoded a few bytes at a time and in larger pieces.
  std::vector<std::string> names = CheckRuleNames();
  names.erase(std::remove(names.begin(), names.end(), "sjis-replace"), names.end());
  const auto rules = Rules(names);
  std::u16string text = kCorpus;
  text += u"\u3099 a mark first\r\n\u309B\u304B\u309B\n\u0301\n\n";
  for (int k = 0; k < 300; ++k) text += u"\u301C\u6F22\u304B\u3099 ";
  text += u"\n\U00020B9F\u2212" + kCorpus + u"\uFF76\uFF9E";
  const std::string bytes = platform::Utf8Lenient(text);
  std::vector<CheckFinding> findings;
  rules->Scan(text, findings);
  const std::vector<LocatedFinding> whole = Locate(text, findings, rules->Names());
  ASSERT_GT(whole.size(), 600u);
  const auto key = [](const LocatedFinding& f) {
    return std::make_tuple(f.line, f.column, f.endColumn, f.rule, f.found, f.replacement, f.speaks, f.also);
  };
  for (const std::size_t piece : {1, 7, 64, 1000, 1 << 20}) {
    Decoder decoder(Encoding::Utf8, 0);
    std::vector<LocatedFinding> pieces;
    std::string error;
    ASSERT_TRUE(ScanInPieces(*rules, decoder, bytes, piece, pieces, error)) << error;
    ASSERT_EQ(pieces.size(), whole.size()) << piece;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differing += key(pieces[i]) != key(whole[i]) ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "pieces of " << piece;
  }
  // Bad input fails with the offset of the whole text.
  Decoder decoder(Encoding::Utf8, 0);
  std::vector<LocatedFinding> pieces;
  std::string error;
  const std::size_t cut = bytes.find('\n', 2000) + 1;
  EXPECT_FALSE(ScanInPieces(*rules, decoder, bytes.substr(0, cut) + "\xFF", 64, pieces, error));
  EXPECT_NE(error.find("offset " + std::to_string(cut)), std::string::npos) << error;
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
            "\u525D U+525D CJK UNIFIED IDEOGRAPH-525D \u2192 \u5265 U+5265 CJK UNIFIED IDEOGRAPH-5265");
  EXPECT_EQ(Describe(located[2], 932, Language::Japanese),
            "\u525D U+525D CJK\u7D71\u5408\u6F22\u5B57 \u2192 \u5265 U+5265 CJK\u7D71\u5408\u6F22\u5B57");
  EXPECT_EQ(Describe(located[13], 932), "\uAC00 U+AC00 HANGUL SYLLABLE GA (not in JIS X 0213:2004)");
  EXPECT_EQ(Describe(located[16], 932), "\u301C U+301C WAVE DASH (code page 932 has no look-alike)");
  // A sequence shows whole, then each part; a mark alone on a dotted circle.
  EXPECT_EQ(Describe(located[8], 932, Language::Japanese),
            "\u304B\u3099 (\u304B U+304B \u3072\u3089\u304C\u306A + \u25CC\u3099 U+3099 "
            "\u7D50\u5408\u7528\u6FC1\u70B9) \u2192 \u304C U+304C \u3072\u3089\u304C\u306A");
}

// Each character a mapping rule or the kana rules find or propose has the
// name Japanese users know it by, so that no finding shows half in English.
TEST_F(CheckRulesTest, WhatTheMappingAndKanaRulesTouchHasAJapaneseName) {
  std::u16string text;
  for (char32_t c = 0x20; c < 0x10000; ++c) {
    if ((c < 0xD800 || c > 0xDFFF) && c != u'\n') text += static_cast<char16_t>(c);
    if (c % 64 == 0) text += u'\n';  // short lines keep the spacing-marks pairs apart
  }
  text += u"\U00020B9F \u30AB\u309B \u304B\u309C";
  const auto rules = Rules({"cp932", "cp932-reverse", "jisx0208", "jisx0208-reverse", "jisx0213-to-0208",
                            "jisx0208-to-0213", "hankaku-kana", "spacing-marks"});
  std::vector<CheckFinding> findings;
  rules->Scan(text, findings);
  ASSERT_GT(findings.size(), 50u);
  std::set<char32_t> unnamed;
  for (const LocatedFinding& f : Locate(text, findings, rules->Names())) {
    std::u32string touched = f.found;
    if (f.replacement) touched += *f.replacement;
    for (const char32_t c : touched) {
      if (JapaneseName(c).empty()) unnamed.insert(c);
    }
  }
  std::string list;
  for (const char32_t c : unnamed) list += " U+" + std::to_string(static_cast<unsigned>(c));
  EXPECT_TRUE(unnamed.empty()) << "no Japanese name (decimal):" << list;
}

TEST_F(CheckRulesTest, UnknownRulesAreRefusedByName) {
  std::string error;
  EXPECT_EQ(CheckRules::Make({"cp932", "sjis-replace"}, *plugin_, 932, error), nullptr);
  EXPECT_NE(error.find("unknown rule 'sjis-replace'"), std::string::npos) << error;
}

// Every code point as one text (U+0000 included: Scan reads it as any
// other), each a finding of its own under a point rule.
std::u16string EveryCodePoint() {
  std::u16string text;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
  }
  return text;
}

// JIS X 0213:2004 (both planes) with JIS X 0201, and no more: not the JIS X
// 0212 characters an EUC-JIS-2004 encoder would also take.
TEST_F(CheckRulesTest, JisCharsetIsJisX0213AndJisX0201Only) {
  const auto rules = Rules({"jis-charset"});
  const std::u16string every = EveryCodePoint();
  std::vector<CheckFinding> findings;
  rules->Scan(every, findings);
  std::set<char32_t> flagged;
  for (const CheckFinding& f : findings) {
    char32_t c = every[f.begin];
    if (f.end - f.begin == 2) c = 0x10000 + ((c - 0xD800) << 10) + (every[f.begin + 1] - 0xDC00);
    flagged.insert(c);
  }
  EXPECT_EQ(0x110000 - 0x800 - flagged.size(), 11400u) << "members";
  const struct {
    char32_t c;
    bool member;
    const char* why;
  } cases[] = {
      {U'A', true, "ASCII"},
      {0x00A5, true, "JIS X 0201 Roman: yen sign"},
      {0x203E, true, "JIS X 0201 Roman: overline"},
      {0xFF76, true, "JIS X 0201 katakana"},
      {0x2014, true, "1-1-29 as the standard maps it"},
      {0x2015, true, "1-1-29 as Python's codecs map it"},
      {0x525D, true, "plane 1 kanji"},
      {0x20B9F, true, "plane 1, beyond the BMP"},
      {0x4E02, true, "plane 2 kanji"},
      {0x20089, true, "plane 2, beyond the BMP"},
      {0x2122, false, "JIS X 0212 only: trade mark sign"},
      {0x010A, false, "JIS X 0212 only: C with dot above"},
      {0xAC00, false, "Hangul"},
      {0x1F600, false, "emoji"},
      {0x3099, false, "a combining mark alone"},
  };
  for (const auto& c : cases) EXPECT_EQ(flagged.count(c.c) == 0, c.member) << c.why;
}

TEST_F(CheckRulesTest, SpacingMarksAfterAKanaWithAVoicedForm) {
  const auto rules = Rules({"spacing-marks"});
  const struct {
    std::u16string text;
    std::optional<std::u16string> proposal;  // for the whole text
  } cases[] = {
      {u"\u30AB\u309B", u"\u30AC"},  // カ゛ → ガ
      {u"\u304B\u309B", u"\u304C"},  // か゛ → が
      {u"\u306F\u309C", u"\u3071"},  // は゜ → ぱ
      {u"\u30A6\u309B", u"\u30F4"},  // ウ゛ → ヴ
      {u"\u3042\u309B", std::nullopt},  // あ has no voiced form
      {u"\u304B\u309C", std::nullopt},  // nor か a semi-voiced one
      {u"\uFF76\u309B", std::nullopt},  // half-width ｶ: hankaku-kana's
      {u"\u309B", std::nullopt},        // a mark alone
      {u"\u304B\u3099", std::nullopt},  // the combining mark: nfc's
      {u"\u30ABa\u309B", std::nullopt},  // an ASCII letter between them breaks the pair
  };
  for (const auto& c : cases) {
    std::vector<CheckFinding> findings;
    rules->Scan(c.text, findings);
    if (!c.proposal) {
      EXPECT_TRUE(findings.empty()) << findings.size();
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].begin, 0u);
    EXPECT_EQ(findings[0].end, c.text.size());
    EXPECT_EQ(findings[0].replacement, c.proposal);
  }
}

// shift_jis proposes, for each character the code page cannot carry, what
// the look-alike encoder writes for it: one definition, tried here on every
// character of the BMP that the rule flags.
TEST_F(CheckRulesTest, ShiftJisProposesWhatTheLookalikeEncoderWrites) {
  const auto rules = Rules({"shift_jis"});
  std::u16string bmp;
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c < 0xD800 || c > 0xDFFF) bmp += static_cast<char16_t>(c);
  }
  std::vector<CheckFinding> findings;
  rules->Scan(bmp, findings);
  ASSERT_GT(findings.size(), 40000u);
  Lookalikes lookalikes(*plugin_);
  TextEncoder encoder({Encoding::CodePage, 932}, EncodeErrors::kLookalike,
                      [&](std::u16string_view c) { return lookalikes.For(c, Lookalikes::kTowardCp932); });
  std::size_t proposed = 0;
  for (const CheckFinding& f : findings) {
    const std::u16string_view character = std::u16string_view(bmp).substr(f.begin, f.end - f.begin);
    std::string bytes;
    CodecFault fault;
    ASSERT_TRUE(encoder.Encode(character, true, bytes, fault));
    std::u16string written;
    Decoder decoder(Encoding::CodePage, 932, true);
    std::string error;
    ASSERT_TRUE(decoder.Feed(bytes, written, error) && decoder.Finish(written, error)) << error;
    EXPECT_NE(written, character);
    if (f.replacement) {
      ++proposed;
      EXPECT_EQ(*f.replacement, written) << "U+" << std::hex << static_cast<unsigned>(character[0]);
    } else {
      EXPECT_EQ(written, u"?") << "U+" << std::hex << static_cast<unsigned>(character[0]);
    }
  }
  EXPECT_GT(proposed, 50u) << "look-alikes and best fits both tried";
}

// The places as they are spoken for: "LINE:COLUMN-END speaker others...".
std::vector<std::string> Spoken(const std::vector<LocatedFinding>& located) {
  std::vector<std::string> spoken;
  for (const LocatedFinding& f : located) {
    if (!f.speaks) continue;
    std::string line = std::to_string(f.line) + ":" + std::to_string(f.column) + "-" + std::to_string(f.endColumn) +
                       " " + f.rule;
    for (const std::string& other : f.also) line += " " + other;
    spoken.push_back(line);
  }
  return spoken;
}

TEST_F(CheckRulesTest, TheMostSpecificFixSpeaksForAPlace) {
  const auto rules = Rules({"cp932", "jisx0213-to-0208", "ansi", "nfc", "jis-charset"});
  // 剝; 〜 (only ansi, nothing to propose); a decomposed が (nfc proposes,
  // ansi and jis-charset flag the mark inside it); plain text.
  const std::u16string text = u"\u525D \u301C \u304B\u3099 a";
  std::vector<CheckFinding> findings;
  rules->Scan(text, findings);
  const std::vector<LocatedFinding> located = Locate(text, findings, rules->Names());
  EXPECT_EQ(Spoken(located), (std::vector<std::string>{"1:1-2 jisx0213-to-0208 cp932 ansi", "1:3-4 ansi",
                                                       "1:5-7 nfc ansi jis-charset"}));
  EXPECT_EQ(located.size(), 7u) << "every rule's finding is kept for the machine-readable formats";
}

// A garbled stretch is one place, its repair the proposal; what other rules
// flag inside it (the C1 control a Latin-1 reading left) is named beside it,
// and a clean field beside it is no place at all.
TEST_F(CheckRulesTest, MojibakeProposesTheRepairAndSpeaksForItsStretch) {
  const auto rules = Rules({"mojibake", "ansi"});
  const std::u16string text = u"\u6771\u4EAC,\u00E3\u0081\u0093\u00E3\u0082\u0093\n"  // 東京,ã<81><93>ã<82><93>
                              u"\u7E3A\u8599\uFF53\u7E3A\uFF6B\u7E3A\uFF61\u7E3A\uFF6F\n";  // 縺薙ｓ縺ｫ縺｡縺ｯ
  std::vector<CheckFinding> findings;
  rules->Scan(text, findings);
  const std::vector<LocatedFinding> located = Locate(text, findings, rules->Names());
  EXPECT_EQ(Spoken(located), (std::vector<std::string>{"1:4-10 mojibake ansi", "2:1-10 mojibake"}));
  for (const LocatedFinding& f : located) {
    if (f.rule != "mojibake") continue;
    EXPECT_EQ(f.replacement, f.line == 1 ? U"\u3053\u3093" : U"\u3053\u3093\u306B\u3061\u306F");
  }
}

TEST(JisCharsetGenerator, CommittedTableIsCurrent) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = "python3 " QUORNEL_SOURCE_DIR "/tables/jis/gen_jis_charset.py --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace quornel::engine
