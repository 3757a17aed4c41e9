/*
 * Builds labels for characters: the glyph where one would show, the code point, and a name.
 * Japanese names are found in three steps: a sorted table of single characters, then full-width
 * ASCII named from its ASCII entry, then ranges named as a kind, with the small kana picked out of
 * those ranges. Any other language, or a character none of these steps names, falls back to the
 * platform's Unicode name. CharactersLabel labels each code point of a text and puts the glyphs
 * joined together in front when every character has one.
 */
#include "engine/text/character_labels.h"

#include <algorithm>
#include <iterator>

#include "engine/codec/codec_messages.h"
#include "platform/unicode_properties.h"
#include "platform/unicode_text.h"

namespace quornel::engine {
namespace {

// One entry of kNames: a code point and its name.
struct Named {
  char32_t c;
  const char* name;
};

// The names Japanese users know these characters by (the JIS names where
// they are in use, the common ones otherwise), in code point order.
constexpr Named kNames[] = {
    {0x0020, "スペース"},
    {0x0021, "感嘆符"},
    {0x0022, "二重引用符"},
    {0x0023, "番号記号"},
    {0x0024, "ドル記号"},
    {0x0025, "パーセント記号"},
    {0x0026, "アンパサンド"},
    {0x0027, "アポストロフィ"},
    {0x0028, "左丸括弧"},
    {0x0029, "右丸括弧"},
    {0x002A, "アステリスク"},
    {0x002B, "正符号"},
    {0x002C, "コンマ"},
    {0x002D, "ハイフンマイナス"},
    {0x002E, "ピリオド"},
    {0x002F, "斜線"},
    {0x003A, "コロン"},
    {0x003B, "セミコロン"},
    {0x003C, "不等号（より小）"},
    {0x003D, "等号"},
    {0x003E, "不等号（より大）"},
    {0x003F, "疑問符"},
    {0x0040, "単価記号"},
    {0x005B, "左角括弧"},
    {0x005C, "バックスラッシュ"},
    {0x005D, "右角括弧"},
    {0x005E, "アクサンシルコンフレックス"},
    {0x005F, "アンダーライン"},
    {0x0060, "アクサングラーブ"},
    {0x007B, "左波括弧"},
    {0x007C, "縦線"},
    {0x007D, "右波括弧"},
    {0x007E, "チルダ"},
    {0x00A0, "ノーブレークスペース"},
    {0x00A2, "セント記号"},
    {0x00A3, "ポンド記号"},
    {0x00A5, "円記号"},
    {0x00A6, "破線"},
    {0x00A7, "節記号"},
    {0x00A8, "ウムラウト"},
    {0x00AC, "否定記号"},
    {0x00AD, "ソフトハイフン"},
    {0x00AF, "マクロン"},
    {0x00B0, "度"},
    {0x00B1, "正負符号"},
    {0x00B4, "アクサンテギュ"},
    {0x00B6, "段落記号"},
    {0x00D7, "乗算記号"},
    {0x00F7, "除算記号"},
    {0x2010, "ハイフン"},
    {0x2011, "ノーブレークハイフン"},
    {0x2012, "数字ダッシュ"},
    {0x2013, "二分ダッシュ"},
    {0x2014, "全角ダッシュ"},
    {0x2015, "水平線"},
    {0x2016, "双柱"},
    {0x2018, "左シングル引用符"},
    {0x2019, "右シングル引用符"},
    {0x201C, "左ダブル引用符"},
    {0x201D, "右ダブル引用符"},
    {0x2020, "ダガー"},
    {0x2021, "ダブルダガー"},
    {0x2025, "二点リーダー"},
    {0x2026, "三点リーダー"},
    {0x2030, "パーミル"},
    {0x2032, "分"},
    {0x2033, "秒"},
    {0x203B, "米印"},
    {0x203E, "オーバーライン"},
    {0x2103, "セ氏度"},
    {0x2116, "ナンバー記号"},
    {0x2121, "電話記号"},
    {0x2122, "商標記号"},
    {0x212B, "オングストローム記号"},
    {0x2190, "左向き矢印"},
    {0x2191, "上向き矢印"},
    {0x2192, "右向き矢印"},
    {0x2193, "下向き矢印"},
    {0x21D2, "ならば"},
    {0x21D4, "同値"},
    {0x2200, "全称記号"},
    {0x2202, "デル"},
    {0x2203, "存在記号"},
    {0x2207, "ナブラ"},
    {0x2208, "属する"},
    {0x2211, "総和"},
    {0x2212, "負符号（マイナス記号）"},
    {0x221A, "根号"},
    {0x221D, "比例"},
    {0x221E, "無限大"},
    {0x221F, "直角"},
    {0x2220, "角"},
    {0x2225, "平行記号"},
    {0x2227, "論理積"},
    {0x2228, "論理和"},
    {0x2229, "共通部分"},
    {0x222A, "和集合"},
    {0x222B, "積分記号"},
    {0x222E, "周回積分"},
    {0x2234, "ゆえに"},
    {0x2235, "なぜならば"},
    {0x223D, "相似"},
    {0x2252, "近似的に等しい"},
    {0x2260, "等しくない"},
    {0x2261, "合同"},
    {0x2266, "小なりまたは等しい"},
    {0x2267, "大なりまたは等しい"},
    {0x226A, "非常に小さい"},
    {0x226B, "非常に大きい"},
    {0x2282, "部分集合"},
    {0x2283, "上位集合"},
    {0x22A5, "垂直"},
    {0x22BF, "直角三角形"},
    {0x2312, "弧"},
    {0x2500, "罫線（横）"},
    {0x2502, "罫線（縦）"},
    {0x25A0, "黒四角"},
    {0x25A1, "白四角"},
    {0x25B2, "黒三角"},
    {0x25B3, "白三角"},
    {0x25C6, "黒菱形"},
    {0x25C7, "白菱形"},
    {0x25CB, "白丸"},
    {0x25CC, "点線の丸"},
    {0x25CE, "二重丸"},
    {0x25CF, "黒丸"},
    {0x2605, "黒星"},
    {0x2606, "白星"},
    {0x3000, "全角スペース"},
    {0x3001, "読点"},
    {0x3002, "句点"},
    {0x3003, "同上記号"},
    {0x3005, "同の字点"},
    {0x3006, "しめ"},
    {0x3007, "漢数字ゼロ"},
    {0x3008, "始め山括弧"},
    {0x3009, "終わり山括弧"},
    {0x300A, "始め二重山括弧"},
    {0x300B, "終わり二重山括弧"},
    {0x300C, "始めかぎ括弧"},
    {0x300D, "終わりかぎ括弧"},
    {0x300E, "始め二重かぎ括弧"},
    {0x300F, "終わり二重かぎ括弧"},
    {0x3010, "始め隅付き括弧"},
    {0x3011, "終わり隅付き括弧"},
    {0x3012, "郵便記号"},
    {0x3013, "げた記号"},
    {0x3014, "始めきっこう（亀甲）括弧"},
    {0x3015, "終わりきっこう（亀甲）括弧"},
    {0x301C, "波ダッシュ"},
    {0x301D, "始めダブルミニュート"},
    {0x301F, "終わりダブルミニュート"},
    {0x3030, "波線"},
    {0x3099, "結合用濁点"},
    {0x309A, "結合用半濁点"},
    {0x309B, "濁点"},
    {0x309C, "半濁点"},
    {0x309D, "平仮名繰返し記号"},
    {0x309E, "平仮名繰返し記号（濁点）"},
    {0x30A0, "二重ハイフン"},
    {0x30FB, "中点"},
    {0x30FC, "長音記号"},
    {0x30FD, "片仮名繰返し記号"},
    {0x30FE, "片仮名繰返し記号（濁点）"},
    {0x3231, "括弧付き株"},
    {0x3232, "括弧付き有"},
    {0x3239, "括弧付き代"},
    {0x32A4, "丸付き上"},
    {0x32A5, "丸付き中"},
    {0x32A6, "丸付き下"},
    {0x32A7, "丸付き左"},
    {0x32A8, "丸付き右"},
    {0x32FF, "組文字 令和"},
    {0x337B, "組文字 平成"},
    {0x337C, "組文字 昭和"},
    {0x337D, "組文字 大正"},
    {0x337E, "組文字 明治"},
    {0xFE58, "小型全角ダッシュ"},
    {0xFE63, "小型ハイフンマイナス"},
    {0xFEFF, "バイト順マーク"},
    {0xFF0D, "全角ハイフンマイナス"},
    {0xFF3C, "全角バックスラッシュ"},
    {0xFF5E, "全角チルダ"},
    {0xFF5F, "全角始め二重丸括弧"},
    {0xFF60, "全角終わり二重丸括弧"},
    {0xFF61, "半角句点"},
    {0xFF62, "半角始めかぎ括弧"},
    {0xFF63, "半角終わりかぎ括弧"},
    {0xFF64, "半角読点"},
    {0xFF65, "半角中点"},
    {0xFF70, "半角長音記号"},
    {0xFF9E, "半角濁点"},
    {0xFF9F, "半角半濁点"},
    {0xFFE0, "全角セント記号"},
    {0xFFE1, "全角ポンド記号"},
    {0xFFE2, "全角否定記号"},
    {0xFFE3, "全角マクロン"},
    {0xFFE4, "全角破線"},
    {0xFFE5, "全角円記号"},
    {0xFFFD, "置換文字"},
};

// Entries must rise strictly, so a duplicate fails as well as a swap. The static_assert below
// turns a misplaced new entry into a build error, where it would otherwise make the lookup
// silently miss.
constexpr bool Ordered() {
  for (std::size_t i = 1; i < std::size(kNames); ++i) {
    if (kNames[i - 1].c >= kNames[i].c) return false;
  }
  return true;
}
static_assert(Ordered(), "the names are looked up by halving");

std::string_view Listed(char32_t c) {
  // Finds the first entry whose code point is not below `c`. This only works because the table is
  // sorted.
  const auto* found = std::lower_bound(std::begin(kNames), std::end(kNames), c,
                                       [](const Named& n, char32_t v) { return n.c < v; });
  // An empty view means "not listed", and callers test for exactly that. Example: 0x0030 is not
  // listed, so the search lands on 0x003A and the mismatch gives empty.
  return found != std::end(kNames) && found->c == c ? found->name : std::string_view();
}

// An inclusive range of code points and the name given to any character in it.
struct Block {
  char32_t first, last;
  const char* name;
};

// Ranges named as a kind: the glyph beside the name tells one from another.
constexpr Block kBlocks[] = {
    {0x0030, 0x0039, "数字"},
    {0x0041, 0x005A, "ラテン大文字"},
    {0x0061, 0x007A, "ラテン小文字"},
    {0x2160, 0x216F, "ローマ数字"},
    {0x2170, 0x217F, "小文字ローマ数字"},
    {0x2460, 0x2473, "丸数字"},
    {0x2474, 0x2487, "括弧付き数字"},
    {0x2488, 0x249B, "ピリオド付き数字"},
    {0x2E80, 0x2FDF, "部首"},
    {0x3041, 0x3096, "ひらがな"},
    {0x30A1, 0x30FA, "カタカナ"},
    {0x31F0, 0x31FF, "小書きカタカナ"},
    {0x3200, 0x32FF, "囲みCJK文字"},
    {0x3300, 0x33FF, "組文字"},
    {0x3400, 0x4DBF, "CJK統合漢字拡張A"},
    {0x4E00, 0x9FFF, "CJK統合漢字"},
    {0xF900, 0xFAFF, "CJK互換漢字"},
    {0xFF10, 0xFF19, "全角数字"},
    {0xFF21, 0xFF3A, "全角ラテン大文字"},
    {0xFF41, 0xFF5A, "全角ラテン小文字"},
    {0xFF66, 0xFF9D, "半角カタカナ"},
    {0x1B000, 0x1B16F, "変体仮名・古仮名"},
    {0x20000, 0x2A6DF, "CJK統合漢字拡張B"},
    {0x2A700, 0x2EBEF, "CJK統合漢字拡張C-F"},
    {0x2F800, 0x2FA1F, "CJK互換漢字補助"},
    {0x30000, 0x3134F, "CJK統合漢字拡張G"},
};

// The small kana, which have a name of their own.
bool IsSmallKana(char32_t c) {
  // A linear scan over 33 code points. Each of them lies inside the hiragana, katakana or
  // half-width katakana block, which is the only place the check is made.
  constexpr char32_t kSmall[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E,
                                 0x3095, 0x3096, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5,
                                 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0xFF67, 0xFF68, 0xFF69, 0xFF6A, 0xFF6B, 0xFF6C,
                                 0xFF6D, 0xFF6E, 0xFF6F};
  return std::find(std::begin(kSmall), std::end(kSmall), c) != std::end(kSmall);
}

// What a terminal or a page shows nothing of, or would act on: controls,
// format characters (the direction controls, joiners, the byte order mark),
// spaces, and the code points without a character (labels like
// "<unassigned-0378>").
bool ShowsNoGlyph(char32_t c, std::string_view unicodeName) {
  // A missing name, or a placeholder that starts with '<', means there is no character to show.
  if (unicodeName.empty() || unicodeName.front() == '<') return true;
  // Single code points that are invisible or blank: C0 and C1 controls, spaces, the soft hyphen,
  // fillers and the byte order mark.
  if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x034F || c == 0x061C || c == 0x115F ||
      c == 0x1160 || c == 0x1680 || c == 0x180E || c == 0x3000 || c == 0x3164 || c == 0xFEFF || c == 0xFFA0) {
    return true;
  }
  // Whole ranges: the spaces and direction marks around U+2000, separators, invisible operators,
  // variation selectors, specials and tags.
  return (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

using detail::Hex;  // "U+301C"

// The glyph of `c` as shown beside its code point: a mark on a dotted
// circle, nothing where it would show nothing.
std::string Glyph(char32_t c, std::string_view unicodeName) {
  // An empty result means no glyph. Label then leaves out the separating space as well.
  std::string out;
  if (ShowsNoGlyph(c, unicodeName)) return out;
  // A combining mark is put on a dotted circle so that it has a base to attach to.
  if (platform::IsMark(c)) platform::AppendUtf8(out, 0x25CC);
  platform::AppendUtf8(out, c);
  return out;
}

}  // namespace

// The order matters: a listed name wins over a block. For example, 0x32FF is both listed and
// inside 0x3200–0x32FF, and it takes its listed name. Returns empty when no step names `c`.
std::string JapaneseName(char32_t c) {
  if (const std::string_view listed = Listed(c); !listed.empty()) return std::string(listed);
  // Subtracting 0xFEE0 maps 0xFF01–0xFF5E onto 0x21–0x7E. For example, 0xFF1F gives 0x3F, which is
  // listed, so the result is "全角" plus that name. Full-width digits and letters are not found in
  // the ASCII table, so they fall through to their blocks.
  if (c >= 0xFF01 && c <= 0xFF5E) {
    // The full-width forms of ASCII: "全角" before the ASCII character's name.
    if (const std::string_view ascii = Listed(c - 0xFEE0); !ascii.empty()) return "全角" + std::string(ascii);
  }
  // The first block that contains `c` decides. The blocks do not overlap, so their order does not
  // change the result.
  for (const Block& block : kBlocks) {
    if (c >= block.first && c <= block.last) {
      if (IsSmallKana(c)) {
        // The thresholds pick the script of the small form: 0xFF00 and above is half-width, 0x30A0
        // and above is katakana, and anything lower is hiragana.
        return c >= 0xFF00 ? "半角小書きカタカナ" : c >= 0x30A0 ? "小書きカタカナ" : "小書きひらがな";
      }
      return block.name;
    }
  }
  return {};
}

// Uses the Japanese name only when the language asks for it and one exists; otherwise returns
// whatever the platform gives.
std::string NameIn(char32_t c, Language language) {
  if (language == Language::Japanese) {
    if (std::string name = JapaneseName(c); !name.empty()) return name;
  }
  return platform::CharacterName(c);
}

namespace {

// CharacterLabel with the Unicode name looked up already.
std::string Label(char32_t c, const std::string& unicodeName, Language language) {
  // Builds "glyph code name" with parts left out where they are empty. A space (0x20) has no
  // glyph, so its label starts with the code point.
  std::string out = Glyph(c, unicodeName);
  if (!out.empty()) out += ' ';
  out += Hex(c);
  std::string name = language == Language::Japanese ? JapaneseName(c) : std::string();
  // The Japanese name is preferred, then the Unicode name. When both are empty, the label holds
  // only the glyph and the code point.
  if (name.empty()) name = unicodeName;
  if (!name.empty()) out += " " + name;
  return out;
}

}  // namespace

// Looks up the Unicode name once and passes it to Label.
std::string CharacterLabel(char32_t c, Language language) { return Label(c, platform::CharacterName(c), language); }

std::string CharactersLabel(std::u32string_view text, Language language) {
  // An empty text gets the translated word rather than an empty label.
  if (text.empty()) return std::string(Translate(N_("nothing"), language));
  // A single character gets its plain label, with no joined glyphs in front.
  if (text.size() == 1) return CharacterLabel(text.front(), language);
  // The glyphs together (as the text shows them, marks joined to their
  // base), when each has one; then each part. One name look-up each.
  std::string whole, parts;
  // Turns false at the first character without a glyph and never turns back. From then on `whole`
  // stops growing and is discarded at the end.
  bool shown = true;
  for (const char32_t c : text) {
    const std::string unicodeName = platform::CharacterName(c);
    if (ShowsNoGlyph(c, unicodeName)) {
      shown = false;
    } else if (shown) {
      // The dotted circle goes in only when the text begins with a mark. A later mark joins the
      // base before it, as the text would show it.
      if (whole.empty() && platform::IsMark(c)) platform::AppendUtf8(whole, 0x25CC);
      platform::AppendUtf8(whole, c);
    }
    // Every code point gets its own label here, whatever happens to `shown`.
    parts += (parts.empty() ? "" : " + ") + Label(c, unicodeName, language);
  }
  // Two visible characters give "glyphs (label + label)". If any character is invisible, only the
  // labels joined by " + " are returned.
  return shown ? whole + " (" + parts + ")" : parts;
}

std::string CharactersLabel(std::u16string_view text, Language language) {
  std::u32string codePoints;
  // Collects the code points, ignoring the callback's flag, so that both overloads produce the
  // same label.
  platform::ForEachCodePoint(text, [&codePoints](char32_t c, bool) { codePoints += c; });
  return CharactersLabel(codePoints, language);
}

}  // namespace quornel::engine
