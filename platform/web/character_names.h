// Character names from the table tables/names/ holds, which
// gen_character_names.cpp makes from ICU's names. The web build, which has
// no ICU, answers CharacterName from it; natively the table is compiled too,
// so that a test can hold it to ICU code point by code point.
#pragma once

#include <string>

namespace quornel::platform::web {

// TableCharacterName is what ICU's u_charName with U_EXTENDED_CHAR_NAME gives
// `c` ("WAVE DASH", "<control-0007>", "CJK UNIFIED IDEOGRAPH-4E00"), for the
// Unicode version the table was made from; "" past U+10FFFF.
[[nodiscard]] std::string TableCharacterName(char32_t c);

}  // namespace quornel::platform::web
