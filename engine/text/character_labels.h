// Characters as a person can tell them apart: the glyph, the code point and
// the name ("〜 U+301C WAVE DASH"; in Japanese "〜 U+301C 波ダッシュ"), for
// findings and their proposals, where two look-alikes share one glyph in
// most fonts.
#pragma once

#include <string>
#include <string_view>

#include "engine/text/messages.h"

namespace quornel::engine {

// The name Japanese users know `c` by ("波ダッシュ", "全角チルダ", "半角カタカナ",
// "CJK統合漢字"), for the characters the filters and the rules touch (the
// look-alike pairs, the kana and their marks, the full- and half-width
// forms, the ideographs); "" for the others.
[[nodiscard]] std::string JapaneseName(char32_t c);

// `c`'s name in `language`: its Japanese name where it has one and the
// language is Japanese, its Unicode name otherwise.
[[nodiscard]] std::string NameIn(char32_t c, Language language);

// "〜 U+301C WAVE DASH": the glyph (none for a character that shows nothing
// or would act on the terminal: controls, format characters, spaces,
// unassigned; a mark alone on a dotted circle), the code point, the name.
[[nodiscard]] std::string CharacterLabel(char32_t c, Language language);

// Each character's label; a sequence of several as its glyphs together, then
// its parts: "が (か U+304B HIRAGANA LETTER KA + ◌゙ U+3099 COMBINING ...)".
// "nothing" (translated) for an empty text.
[[nodiscard]] std::string CharactersLabel(std::u32string_view text, Language language);
// The same of UTF-16 text (a lone surrogate named as itself).
[[nodiscard]] std::string CharactersLabel(std::u16string_view text, Language language);

}  // namespace quornel::engine
