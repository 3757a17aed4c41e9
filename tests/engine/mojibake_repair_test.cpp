#include "engine/repair/mojibake_repair.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/guard_page.h"
#include "engine/repair/readings.h"
#include "platform/unicode_text.h"

namespace quornel::engine::repair {
namespace {

using quornel::testing::GuardedPage;

std::string Utf8(std::u16string_view text) { return platform::Utf8Lenient(text); }

std::u16string FromUtf8(std::string_view bytes) { return platform::Utf16Lenient(bytes); }

// Text as a program reading it in the wrong code page shows it.
std::u16string Garble(std::u16string_view text, Original original, Reading reading) {
  std::string bytes;
  EXPECT_TRUE(EncodeOriginal(original, text, bytes));
  return ReadingTable::Of(reading).Read(bytes);
}

// The garbled forms people meet, as they look.
TEST(MojibakeRepair, RepairsTheFormsPeopleMeet) {
  struct Case {
    const char* garbled;
    const char* repaired;
    const char* chain;
  };
  const Case cases[] = {
      {"縺薙ｓ縺ｫ縺｡縺ｯ", "こんにちは", "UTF-8 read as CP932"},
      {"‚±‚ñ‚É‚¿‚Í", "こんにちは", "Shift_JIS read as Windows-1252"},
      // Windows-1252 reads 81 as U+0081, which shows as nothing.
      {"ã\u0081“ã‚“ã\u0081«ã\u0081¡ã\u0081¯", "こんにちは", "UTF-8 read as Windows-1252"},
      {"ã\u0081\u0093ã\u0082\u0093ã\u0081«", "こんに", "UTF-8 read as Latin-1"},
      {"ƒtƒ@ƒCƒ‹.txt", "ファイル.txt", "Shift_JIS read as Windows-1252"},
      {"âtâ@âCâï.txt", "ファイル.txt", "Shift_JIS read as CP437"},
      {"､ｳ､ｳ･ﾆ･ｹ･ﾈ", "ここテスト", "EUC-JP read as CP932"},
      {"$B$3$s$K$A$O(B", "こんにちは", "ISO-2022-JP without its escape bytes"},
      {"$B$3$s$K$A$O", "こんにちは", "ISO-2022-JP without its escape bytes"},
  };
  for (const Case& c : cases) {
    const Repaired result = RepairText(FromUtf8(c.garbled));
    EXPECT_EQ(Utf8(result.text), c.repaired) << c.garbled;
    ASSERT_FALSE(result.changes.empty()) << c.garbled;
    EXPECT_EQ(result.changes[0].chain, c.chain) << c.garbled;
    for (const Change& change : result.changes) EXPECT_TRUE(change.Sure()) << c.garbled;
  }
}

const char* const kJapanese[] = {
    "このファイルは設定を保存するために使われます。",
    "オプションを指定しない場合、現在のディレクトリの内容を一覧表示する。",
    "エラーが発生したときは、終了ステータス 1 を返します。",
    "文字コードの変換に失敗しました：「入力.txt」",
};

// Every pair of an original and a wrong reading, on whole lines the
// reading lost nothing of, undone exactly and called by its name.
TEST(MojibakeRepair, UndoesEveryWrongReadingOfWholeLines) {
  struct Chain {
    Original original;
    Reading reading;
    const char* name;
  };
  const Chain chains[] = {
      {Original::kUtf8, Reading::kCp932, "UTF-8 read as CP932"},
      {Original::kUtf8, Reading::kCp1252, "UTF-8 read as Windows-1252"},
      {Original::kUtf8, Reading::kCp437, "UTF-8 read as CP437"},
      {Original::kShiftJis, Reading::kCp1252, "Shift_JIS read as Windows-1252"},
      {Original::kShiftJis, Reading::kCp437, "Shift_JIS read as CP437"},
      {Original::kEucJp, Reading::kCp932, "EUC-JP read as CP932"},
      {Original::kEucJp, Reading::kCp1252, "EUC-JP read as Windows-1252"},
  };
  for (const Chain& chain : chains) {
    for (const char* line : kJapanese) {
      const std::u16string original = FromUtf8(line);
      const std::u16string garbled = Garble(original, chain.original, chain.reading);
      // ・ is what 932 and EUC-JP read a pair they lack as: bytes lost.
      if (garbled.find(u'\u30FB') != std::u16string::npos) continue;
      const Repaired result = RepairText(garbled);
      EXPECT_EQ(Utf8(result.text), line) << chain.name;
      ASSERT_FALSE(result.changes.empty()) << chain.name << ": " << line;
      EXPECT_EQ(result.changes[0].chain, chain.name) << line;
    }
  }
}

// Where the wrong reading lost bytes, the bytes are chosen among those the
// original's structure allows, and the repair says it guessed.
TEST(MojibakeRepair, ChoosesLostBytesAndSaysSo) {
  struct Case {
    const char* garbled;
    const char* repaired;
    const char* why;
  };
  const Case cases[] = {
      {"縺薙ｓ縺ｫ縺｡縺ｯ荳也阜縲√ユ繧ｹ繝\uFFFD", "こんにちは世界、テスト", "U+FFFD for a lead byte at the end"},
      {"ã\uFFFD“ã‚“ã\uFFFD«ã\uFFFD¡ã\uFFFD¯", "こんにちは", "U+FFFD for 1252's unassigned 81"},
      {"ã“ã‚“ã«ã¡ã¯ä¸–ç•Œ", "こんにちは世界", "1252's unassigned 81 dropped"},
      {"‚±‚ñ‚É‚¿‚Í\uFFFD¢ŠE", "こんにちは世界", "Shift_JIS 90 A2 with 90 unread"},
  };
  for (const Case& c : cases) {
    RepairOptions options;
    options.minConfidence = 0;
    const Repaired result = RepairText(FromUtf8(c.garbled), options);
    EXPECT_EQ(Utf8(result.text), c.repaired) << c.why;
    bool guessed = false;
    for (const Change& change : result.changes) guessed = guessed || (change.lossy && !change.Sure());
    EXPECT_TRUE(guessed) << c.why;
  }
}

TEST(MojibakeRepair, WindowsDefaultCharacterStandsForAnUnassignedPair) {
  // Windows' 932 reads each pair it has no character for (a continuation
  // byte of one character with the lead byte of the next) as ・.
  const std::u16string original = FromUtf8("ユーザー・インターフェースの設定を変更します。");
  const std::u16string garbled = Garble(original, Original::kUtf8, Reading::kCp932);
  RepairOptions options;
  options.minConfidence = 0;
  EXPECT_EQ(RepairText(garbled, options).text, original);
}

TEST(MojibakeRepair, RepairsTheSameDamageDoneTwice) {
  struct Case {
    Original first;
    Reading firstAs, thenAs;
    const char* chain;
  };
  const Case cases[] = {
      {Original::kUtf8, Reading::kCp1252, Reading::kCp1252, "UTF-8 read as Windows-1252, twice"},
      {Original::kShiftJis, Reading::kCp1252, Reading::kCp1252, "Shift_JIS read as Windows-1252, twice"},
      {Original::kUtf8, Reading::kCp932, Reading::kCp932, "UTF-8 read as CP932, twice"},
      {Original::kUtf8, Reading::kCp932, Reading::kCp1252, "UTF-8 read as CP932, then as Windows-1252"},
  };
  for (const Case& c : cases) {
    for (const char* line : kJapanese) {
      const std::u16string original = FromUtf8(line);
      const std::u16string once = Garble(original, c.first, c.firstAs);
      if (once.find(u'\u30FB') != std::u16string::npos) continue;  // bytes lost
      const std::u16string twice = Garble(once, Original::kUtf8, c.thenAs);
      const Repaired result = RepairText(twice);
      EXPECT_EQ(Utf8(result.text), line) << c.chain;
      ASSERT_FALSE(result.changes.empty()) << c.chain << ": " << line;
      EXPECT_EQ(result.changes[0].chain, c.chain) << line;
    }
  }
  // Through Latin-1 (C1 controls) as through 1252, and the second reading
  // undone together with the first in one stretch.
  const std::u16string original = FromUtf8("設定ファイルを読み込めません");
  std::string bytes;
  ASSERT_TRUE(EncodeOriginal(Original::kUtf8Via1252, original, bytes));
  std::u16string twice;
  for (const char b : bytes) twice.push_back(static_cast<unsigned char>(b));  // Latin-1
  const Repaired result = RepairText(twice);
  EXPECT_EQ(result.text, original);
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].before, twice);
  EXPECT_EQ(result.changes[0].chain, "UTF-8 read as Latin-1, twice");
}

// In a text garbled throughout, a lone character garbled the same way is
// repaired too, where alone it would not be; clean text beside it is not.
TEST(MojibakeRepair, DamageFoundInATextLowersTheBarForTheRestOfIt) {
  const std::u16string lone = Garble(u"\u00E7", Original::kUtf8, Reading::kCp932);  // ç as ﾃｧ
  const std::u16string table = u"347 231 E7 " + lone + u" LATIN SMALL LETTER C WITH CEDILLA";
  EXPECT_TRUE(RepairText(table).changes.empty());
  std::u16string text;
  for (const char* line : kJapanese) text += Garble(FromUtf8(line), Original::kUtf8, Reading::kCp932) + u"\n";
  const std::u16string rare = FromUtf8("驕る平家は久しからず。糸が縺れる。");
  text += table + u"\n" + rare + u"\n";
  const Repaired result = RepairText(text);
  EXPECT_NE(result.text.find(u"E7 \u00E7 LATIN"), std::u16string::npos) << Utf8(result.text);
  EXPECT_NE(result.text.find(rare), std::u16string::npos) << Utf8(result.text);
  // The same when the text is repaired in parts that tell each other what
  // they found.
  const std::string bytes = Utf8(text);
  const std::size_t cut = bytes.find("347 231");
  const auto head = RepairUtf8(std::string_view(bytes).substr(0, cut));
  ASSERT_TRUE(head.has_value());
  EXPECT_NE(head->damage.Known(), 0u);
  const auto tail = RepairUtf8(std::string_view(bytes).substr(cut));
  ASSERT_TRUE(tail.has_value());
  EXPECT_TRUE(tail->lines.empty());
  Damage whole = head->damage;
  whole += tail->damage;
  const auto told = RepairUtf8(std::string_view(bytes).substr(cut), {}, &whole);
  ASSERT_TRUE(told.has_value());
  ASSERT_EQ(told->lines.size(), 1u);
  EXPECT_EQ(Utf8(told->lines[0].repaired.text), "347 231 E7 ç LATIN SMALL LETTER C WITH CEDILLA");
}

// Only the garbled field changes; the clean one beside it stays as it is,
// and the change says where it was in the text given.
TEST(MojibakeRepair, LeavesTheCleanFieldBesideAGarbledOne) {
  const std::u16string clean = FromUtf8("東京都,🍣 寿司,");
  const std::u16string original = FromUtf8("品川区の営業所");
  const std::u16string line = clean + Garble(original, Original::kUtf8, Reading::kCp932) + u",42";
  const Repaired result = RepairText(line);
  EXPECT_EQ(result.text, clean + original + u",42");
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].start, clean.size());
  EXPECT_EQ(result.changes[0].end, line.size() - 3);
}

// Clean text of every kind comes back as it was: Japanese with the rare
// kanji that garbled text is full of, used in real words, other scripts,
// code, and random strings of each script.
TEST(MojibakeRepair, LeavesCleanTextAlone) {
  const char* const lines[] = {
      "糸が縺れる。縺れた糸を解く。",
      "繧繝縁の布を譁えた。蜷局を巻く蛇。",
      "ﾃﾞｰﾀﾍﾞｰｽのﾊﾞｯｸｱｯﾌﾟを取ります",
      "｢ｶﾀｶﾅ｣と､句読点｡",
      "这是一个中文句子，包含常用汉字。",
      "這是繁體中文的句子，包含常用漢字。",
      "이것은 한국어 문장입니다.",
      "Это предложение на русском языке.",
      "Αυτή είναι μια ελληνική πρόταση.",
      "Ça coûte cher, à peu près 3 €; naïve façade — déjà vu «ça».",
      "Zażółć gęślą jaźń. Größe: 10 µm ± 2 °C.",
      "for (int i = 0; i < n; ++i) { s += \"$B\"; } // ©2024 ®",
      "price: £5, ¥500, ½ cup — “quoted” ‘text’…",
      "SELECT * FROM t WHERE a = '$B$C' AND b = '(B';",
      "┌──┬──┐ │ ╬ │ ░▒▓ ■ ● ◆ ★ ※ 〒 ① ② Ⅰ Ⅱ",
      "    'ßàáâãäåæçèéêëìíîïðñòóô'  # the letters 1252 has",
  };
  for (const char* line : lines) {
    const std::u16string text = FromUtf8(line);
    const Repaired result = RepairText(text);
    EXPECT_EQ(result.text, text) << line;
    EXPECT_TRUE(result.changes.empty()) << line;
  }
  struct Block {
    char32_t first, last;
  };
  // Random strings of half-width katakana or of Latin-1 letters are what
  // EUC-JP read as 932 or as 1252 makes, so those scripts come as words
  // (below), not as random strings.
  const Block blocks[] = {{0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x4E00, 0x9FA5}, {0x0410, 0x044F},
                          {0x0391, 0x03C9}, {0xAC00, 0xD7A3}, {0x2500, 0x257F}, {0x0021, 0x007E}};
  std::mt19937 random(20261214);
  for (const Block& block : blocks) {
    for (int n = 0; n < 40; ++n) {
      std::u16string text;
      const int length = 1 + static_cast<int>(random() % 24);
      for (int k = 0; k < length; ++k) {
        text.push_back(static_cast<char16_t>(block.first + random() % (block.last - block.first + 1)));
      }
      EXPECT_TRUE(RepairText(text).changes.empty()) << Utf8(text);
    }
  }
  const std::vector<const char*> kana = {"ﾃﾞｰﾀ", "ﾌｧｲﾙ", "ｼｽﾃﾑ", "ｻｰﾊﾞｰ", "ﾒﾓﾘ", "ﾊﾟｽﾜｰﾄﾞ", "ｺﾋﾟｰ",
                                         "ｷｬﾝｾﾙ", "ﾌｫﾙﾀﾞ", "ﾈｯﾄﾜｰｸ", "ﾕｰｻﾞｰ", "ｶﾀｶﾅ", "ｴﾗｰ", "ﾛｸﾞ"};
  const std::vector<const char*> latin = {"été", "naïve", "Größe", "über", "señor", "ação", "Łódź",
                                          "crème", "brûlée", "Ærø", "façade", "Mañana", "déjà", "öffnen"};
  for (const auto* words : {&kana, &latin}) {
    for (int n = 0; n < 60; ++n) {
      std::u16string text;
      const int count = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < count; ++k) {
        if (k > 0) text += words == &kana && random() % 2 ? u"･" : u" ";
        text += FromUtf8((*words)[random() % words->size()]);
      }
      EXPECT_TRUE(RepairText(text).changes.empty()) << Utf8(text);
    }
  }
}

TEST(MojibakeRepair, KeepsLineBreaksAndEverythingAroundTheStretches) {
  const std::u16string a = Garble(FromUtf8("一行目"), Original::kUtf8, Reading::kCp932);
  const std::u16string b = Garble(FromUtf8("二行目"), Original::kShiftJis, Reading::kCp1252);
  const std::u16string text = u"\r\n" + a + u"\r\n\n  " + b + u"\n";
  EXPECT_EQ(Utf8(RepairText(text).text), "\r\n一行目\r\n\n  二行目\n");
}

TEST(MojibakeRepair, MinimumConfidenceLeavesTheGuessesOut) {
  const std::u16string garbled = FromUtf8("縺薙ｓ縺ｫ縺｡縺ｯ荳也阜縲√ユ繧ｹ繝\uFFFD");
  RepairOptions options;
  options.minConfidence = 0.999;
  const Repaired result = RepairText(garbled, options);
  EXPECT_EQ(Utf8(result.text), "こんにちは世界、テス繝\uFFFD");
  for (const Change& change : result.changes) EXPECT_GE(change.confidence, 0.999);
}

TEST(MojibakeRepair, ScreenFindsWhatWrongReadingsMake) {
  EXPECT_TRUE(MayBeGarbled(FromUtf8("縺薙ｓ縺ｫ縺｡縺ｯ")));
  EXPECT_TRUE(MayBeGarbled(FromUtf8("-od 繝代せ")));  // one kanji 932 reads from UTF-8 is enough
  EXPECT_TRUE(MayBeGarbled(FromUtf8("â€™")));
  EXPECT_TRUE(MayBeGarbled(FromUtf8("ƒAƒC")));  // アイ: two 1252 signs a letter apart
  EXPECT_TRUE(MayBeGarbled(FromUtf8("\u0081u")));  // a C1 control alone
  EXPECT_TRUE(MayBeGarbled(u"$B$3$s$K$A$O(B"));
  EXPECT_FALSE(MayBeGarbled(FromUtf8("こんにちは、世界。")));
  EXPECT_FALSE(MayBeGarbled(u"plain ASCII text"));
  // What clean text holds alone, or two kanji of level 2 side by side.
  EXPECT_FALSE(MayBeGarbled(FromUtf8("Copyright © 2020 Free Software Foundation ¶")));
  EXPECT_FALSE(MayBeGarbled(FromUtf8("ネットワークの輻輳を避ける")));
  EXPECT_FALSE(MayBeGarbled(FromUtf8("©\n©")));  // on two lines
}

// Garbled and clean lines of every kind, with every line break.
std::string MixedUtf8Text() {
  const std::u16string garbled[] = {
      Garble(FromUtf8("こんにちは、世界"), Original::kUtf8, Reading::kCp932),
      Garble(FromUtf8("ファイル名"), Original::kShiftJis, Reading::kCp1252),
      Garble(FromUtf8("日本語のテキスト"), Original::kUtf8, Reading::kCp1252),
      Garble(FromUtf8("文字化け"), Original::kEucJp, Reading::kCp932),
      FromUtf8("縺薙ｓ縺ｫ縺｡縺ｯ荳也阜縲√ユ繧ｹ繝\uFFFD"),
  };
  std::string text = "\xEF\xBB\xBF" "clean line\r\n";
  const char* const clean[] = {"Copyright © 2020 ¶", "ネットワークの輻輳", "emoji \xF0\x9F\x98\x80 here",
                               "$HOME/$B$3$s$K$A$O(B", "NUL \0 inside", ""};
  const char* const breaks[] = {"\n", "\r\n", "\r", "\n\n"};
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(garbled); ++i) {
      text += "a, " + Utf8(garbled[i]) + ", " + std::string(clean[(i + round) % std::size(clean)]);
      text += breaks[(i + round) % std::size(breaks)];
      text += std::string(clean[i % std::size(clean)], std::strlen(clean[i % std::size(clean)])) + breaks[i % 4];
    }
  }
  text.append("NUL \0 inside\n", 14);
  return text + Utf8(garbled[0]);  // no line break at the end
}

// The UTF-8 form, which decodes only the lines it must, repairs them as the
// whole text is repaired.
TEST(MojibakeRepair, Utf8LinesAreRepairedAsTheWholeText) {
  const std::string bytes = MixedUtf8Text();
  const auto repaired = RepairUtf8(bytes);
  ASSERT_TRUE(repaired.has_value());
  const auto lines = &repaired->lines;
  std::string joined;
  std::size_t at = 0;
  std::vector<Change> changes;
  for (const RepairedLine& line : *lines) {
    ASSERT_LE(at, line.start);
    EXPECT_EQ(Utf8(line.text), bytes.substr(line.start, line.end - line.start));
    joined += bytes.substr(at, line.start - at) + Utf8(line.repaired.text);
    at = line.end;
    for (const Change& change : line.repaired.changes) changes.push_back(change);
  }
  joined += bytes.substr(at);
  const std::u16string whole = FromUtf8(bytes);
  const Repaired expected = RepairText(whole);
  EXPECT_EQ(joined, Utf8(expected.text));
  ASSERT_EQ(changes.size(), expected.changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].after, expected.changes[i].after);
    EXPECT_EQ(changes[i].chain, expected.changes[i].chain);
    EXPECT_EQ(changes[i].confidence, expected.changes[i].confidence);
  }
  EXPECT_GE(lines->size(), 15u);
}

TEST(MojibakeRepair, Utf8FormRefusesWhatIsNotUtf8) {
  for (const std::string& bytes : {std::string("ok\n\xFF\n"), std::string("縺薙\xE3\x81"), std::string("\xC0\xAF"),
                                  std::string("\xED\xA0\x80 surrogate"), std::string("\xF4\x90\x80\x80")}) {
    EXPECT_FALSE(RepairUtf8(bytes).has_value()) << bytes;
  }
  EXPECT_TRUE(RepairUtf8("").has_value());
}

// The screen reads no further than the text: each text ends where a page
// that cannot be read begins.
TEST(MojibakeRepair, Utf8FormReadsNoFurtherThanTheText) {
  GuardedPage page;
  const std::string cases[] = {"plain ASCII, long enough for a word at a time", "日本語の文", "é",
                               Utf8(Garble(FromUtf8("文字"), Original::kUtf8, Reading::kCp932)), "a$", "\xE3\x81",
                               "x\xF0\x9F\x98\x80"};
  for (const std::string& text : cases) {
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      const char* at = page.AtEnd(text.data(), cut);
      (void)RepairUtf8(std::string_view(at, cut));
    }
  }
}

// The committed model is what its generator makes of the training text,
// where this machine has that text (the corpus packages, at the versions
// it was learnt from); elsewhere there is nothing to compare.
TEST(JapaneseModelGenerator, CommittedTableIsCurrent) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command =
      "python3 " QUORNEL_SOURCE_DIR "/tables/japanese_model/gen_japanese_model.py --check 2> /dev/null";
  const int status = std::system(command.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "not the training text here";
  EXPECT_EQ(status, 0) << command;
}

}  // namespace
}  // namespace quornel::engine::repair
