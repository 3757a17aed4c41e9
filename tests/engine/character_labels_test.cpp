// Characters as findings show them, and the language the environment asks
// for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/text/character_labels.h"
#include "engine/text/messages.h"

namespace quornel::engine {
namespace {

TEST(CharacterLabels, ShowGlyphCodePointAndNameInTheLanguage) {
  struct Case {
    char32_t c;
    Language language;
    const char* label;
  };
  const Case cases[] = {
      {0x301C, Language::English, "\u301C U+301C WAVE DASH"},
      {0x301C, Language::Japanese, "\u301C U+301C 波ダッシュ"},
      {0xFF5E, Language::Japanese, "\uFF5E U+FF5E 全角チルダ"},
      {0x2212, Language::Japanese, "\u2212 U+2212 負符号（マイナス記号）"},
      {0xFF01, Language::Japanese, "\uFF01 U+FF01 全角感嘆符"},  // full-width ASCII named from ASCII
      {0xFF76, Language::Japanese, "\uFF76 U+FF76 半角カタカナ"},
      {0xFF67, Language::Japanese, "\uFF67 U+FF67 半角小書きカタカナ"},
      {0x3041, Language::Japanese, "\u3041 U+3041 小書きひらがな"},
      {0x20B9F, Language::Japanese, "\U00020B9F U+20B9F CJK統合漢字拡張B"},
      // No Japanese name: the Unicode one.
      {0x00E9, Language::Japanese, "\u00E9 U+00E9 LATIN SMALL LETTER E WITH ACUTE"},
      // A mark alone stands on a dotted circle.
      {0x3099, Language::English, "\u25CC\u3099 U+3099 COMBINING KATAKANA-HIRAGANA VOICED SOUND MARK"},
      // What would act on a terminal or show nothing has no glyph.
      {0x001B, Language::English, "U+001B <control-001B>"},
      {0x202E, Language::English, "U+202E RIGHT-TO-LEFT OVERRIDE"},
      {0x3000, Language::Japanese, "U+3000 全角スペース"},
      {0xFEFF, Language::English, "U+FEFF ZERO WIDTH NO-BREAK SPACE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharacterLabel(c.c, c.language), c.label) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(CharacterLabels, SequencesShowWholeThenEachPart) {
  EXPECT_EQ(CharactersLabel(U"\u304B\u3099", Language::Japanese),
            "\u304B\u3099 (\u304B U+304B ひらがな + \u25CC\u3099 U+3099 結合用濁点)");
  // Marks without their base still stand on the circle.
  EXPECT_EQ(CharactersLabel(U"\u0301\u0323", Language::English),
            "\u25CC\u0301\u0323 (\u25CC\u0301 U+0301 COMBINING ACUTE ACCENT + \u25CC\u0323 U+0323 COMBINING DOT BELOW)");
  // A part that shows nothing leaves out the whole.
  EXPECT_EQ(CharactersLabel(U"a\u202E", Language::English),
            "a U+0061 LATIN SMALL LETTER A + U+202E RIGHT-TO-LEFT OVERRIDE");
  EXPECT_EQ(CharactersLabel(U"", Language::English), "nothing");
}

TEST(MessageLanguage, TheEnvironmentIsReadAsGettextReadsIt) {
  struct Case {
    const char *language, *lcAll, *lcMessages, *lang;
    Language expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
      {nullptr, nullptr, nullptr, "C", Language::English},
      {nullptr, nullptr, nullptr, nullptr, Language::English},
      {nullptr, "C", nullptr, "ja_JP.UTF-8", Language::English},  // LC_ALL wins
      {nullptr, "", "ja_JP.eucJP", "en_US.UTF-8", Language::Japanese},  // an empty one counts as unset
      {"ja:en", nullptr, nullptr, "en_US.UTF-8", Language::Japanese},  // LANGUAGE's first entry
      {"en", nullptr, nullptr, "ja_JP.UTF-8", Language::English},
      {"ja", nullptr, nullptr, "C", Language::English},  // ignored under the C locale
      {"ja", nullptr, nullptr, "C.UTF-8", Language::Japanese},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageOfEnvironment(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
  EXPECT_EQ(LanguageOfLocale("ja"), Language::Japanese);
  EXPECT_EQ(LanguageOfLocale("ja-JP"), Language::Japanese);
  EXPECT_EQ(LanguageOfLocale("jam"), Language::English);
}

// The engine's Japanese messages are the catalogue's: the table made from
// po/ja.po is current.
TEST(MessageLanguage, TheEnginesTableIsTheCatalogues) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command =
      "python3 " QUORNEL_SOURCE_DIR "/tables/messages/gen_engine_messages.py --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(Translate("half-width katakana", Language::Japanese), "半角カタカナ");
  EXPECT_EQ(Translate("half-width katakana", Language::English), "half-width katakana");
  EXPECT_EQ(Translate("no such message", Language::Japanese), "no such message");
}

}  // namespace
}  // namespace quornel::engine
