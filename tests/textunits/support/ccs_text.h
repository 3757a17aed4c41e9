// Random UTF-16 text for the combining-sequence routines: base letters and
// combining marks mixed with everything that makes code points and the
// character walk count differently (unpaired surrogates, U+0000, a high
// surrogate in front of an unrelated unit), and now and then a text that
// begins with a combining run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "textunits/support/random_text.h"

namespace testing_support {

// Pieces the texts are made of. The first seven are base characters.
// clang-format off
inline const std::u16string kSequencePieces[] = {
    u"a", u"b", u"\u3042",                      // letters, hiragana
    u"\uFF76", u"\uFF9E", u"\u200D",            // halfwidth kana and voiced mark, ZWJ: all bases
    u"\u0CBF",                                  // a vowel sign the table calls base
    u"\u0300", u"\u0301", u"\u3099",            // combining marks
    u"\uFE0F", u"\U000E0100",                   // variation selectors, the second as a pair
    u"\U00020B9F", u"\U0001F600",               // supplementary bases
    u"\xD800", u"\xDBFF", u"\xDC00", u"\xDFFF",  // unpaired halves
    std::u16string(1, u'\0'),                   // U+0000
};
// clang-format on

// Marks that open a leading combining run.
inline const std::u16string kLeadingMarks[] = {u"\u0301", u"\u3099", u"\U000E0100", u"\uFE0F"};

// About `length` units (a pair may add one) of pieces, with the start and end
// sometimes forced to the awkward cases: a combining run, a lone surrogate,
// U+0000 beside a lone surrogate.
inline std::u16string MakeSequenceText(RandomText& random, std::size_t length) {
  std::u16string text;
  switch (random.Below(8)) {
    case 0:
    case 1:
      for (std::uint32_t k = 1 + random.Below(3); k > 0; --k)
        text += kLeadingMarks[random.Below(static_cast<std::uint32_t>(std::size(kLeadingMarks)))];
      break;
    case 2:
      text += random.Below(2) == 0 ? u"\xD800" : u"\xDC00";
      break;
    case 3:
      text +=
          random.Below(2) == 0 ? std::u16string(u"\xD800\0", 2) : std::u16string(u"\0\xDC00", 2);
      break;
    default:
      break;
  }
  while (text.size() < length) {
    // Every other piece is a base character, so that sequences of one and
    // of several code points both form often.
    if (random.Below(2) == 0)
      text += kSequencePieces[random.Below(7)];
    else
      text += kSequencePieces[random.Below(static_cast<std::uint32_t>(std::size(kSequencePieces)))];
  }
  switch (random.Below(6)) {
    case 0:
      text += u"\xD800";
      break;
    case 1:
      text += std::u16string(u"\xDBFF\0", 2);
      break;
    default:
      break;
  }
  return text;
}

}  // namespace testing_support
