// The code points whose width the display-width walk knows without the
// table, whichever way ambiguous characters count. Japanese text is nearly
// all kana, kanji, full-width forms, ASCII and line feeds, so a block of
// units that holds nothing else is counted with a few vector compares; any
// other unit, surrogates and U+0000 included, goes to the table.
//
// Every range holds classes that give the same answer in both readings: no
// ambiguous (A) code point may sit in one. The width tests check each range,
// code point by code point, against the table.
#pragma once

#include "textunits/unit_screen.h"

namespace textunits::detail {

// Classes F and W only.
inline constexpr UnitRange kSurelyFull[] = {
    {0x3000, 0x303E},  // ideographic space, CJK punctuation; U+303F is N
    {0x3041, 0x3096},  // hiragana
    {0x3099, 0x30FF},  // voicing marks, katakana symbols, katakana
    {0x4E00, 0x9FC3},  // CJK unified ideographs
    {0xFF01, 0xFF60},  // full-width ASCII and brackets
};

// Classes N and Na only: controls, ASCII and Latin-1 up to the no-break
// space (U+00A1 is A). U+0000 stays out: it ends the column count.
inline constexpr UnitRange kSurelyHalf[] = {
    {0x0001, 0x00A0},
};

}  // namespace textunits::detail
