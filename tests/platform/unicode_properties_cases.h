// The cases both backends of platform/unicode_properties.h must answer
// alike: posix/ (ICU) in unicode_properties_test.cpp, web/ (the browser)
// in web/unicode_properties_check.cpp under node.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/unicode_properties.h"

namespace quornel::testing::unicode_properties {

using platform::NormalForm;

struct PointCase {
  char32_t c;
  bool mark, starter, yesC, yesD, boundaryC, boundaryD;
  const char* why;
};

inline constexpr PointCase kPoints[] = {
    {U'A', false, true, true, true, true, true, "plain letter"},
    {0x00C0, false, true, true, false, true, true, "decomposes to a starter and a mark"},
    {0x0300, true, false, false, true, false, false, "joins the letter before it (NFC maybe)"},
    {0x3099, true, false, false, true, false, false, "combining voiced mark, class 8"},
    {0x309B, false, true, true, true, true, true, "spacing voiced mark: a symbol, not a mark"},
    {0x304C, false, true, true, false, true, true, "が: composed kana"},
    {0x1161, false, true, false, true, false, true, "Hangul vowel: class 0 yet joins a leading consonant"},
    {0xAC00, false, true, true, false, true, true, "Hangul syllable"},
    {0x2126, false, true, false, false, true, true, "OHM SIGN: a singleton, NFC no"},
    {0x0344, true, false, false, false, false, false, "decomposes to two marks"},
    {0x110BA, true, false, false, true, false, false, "Kaithi nukta: a supplementary mark that composes"},
    {0x1D15E, false, true, false, false, true, true, "musical half note: excluded from composition"},
    {0x20000, false, true, true, true, true, true, "supplementary ideograph"},
};

struct SpanCase {
  NormalForm form;
  std::u16string_view text;
  std::size_t yes;
  const char* why;
};

inline constexpr SpanCase kSpans[] = {
    {NormalForm::kC, u"abc", 3, "all passes"},
    {NormalForm::kC, u"\u304B\u3099", 0, "a joining mark takes the check back to its base"},
    {NormalForm::kC, u"xy\u304B\u3099", 2, "the same after text that passes"},
    {NormalForm::kC, u"\u30AB\u309B", 2, "a spacing mark passes"},
    {NormalForm::kD, u"a\u0316\u0301", 3, "marks in canonical order"},
    {NormalForm::kD, u"a\u0301\u0316", 1, "marks out of canonical order (230 before 220): after the base"},
    {NormalForm::kC, u"a\u0301\u0316", 0, "the same in NFC: before the base"},
    {NormalForm::kD, u"ab\u0301\u0316", 2, "the same after a letter that passes"},
    {NormalForm::kD, u"\u00C0\u0301\u0316", 0, "a base that fails by itself"},
    {NormalForm::kD, u"x\u00C0", 1, "a character that decomposes"},
    {NormalForm::kC, u"x\u00C0", 2, "the same character in NFC"},
    {NormalForm::kC, u"\U00020000\u304B\u3099", 2, "a pair before the stretch that fails"},
};

struct FormCase {
  NormalForm form;
  std::u16string_view text;
  std::u16string_view normalized;
  const char* why;
};

inline constexpr FormCase kForms[] = {
    {NormalForm::kC, u"\u304B\u3099", u"\u304C", "composes"},
    {NormalForm::kD, u"\u304C", u"\u304B\u3099", "decomposes"},
    {NormalForm::kKC, u"\uFF76\uFF9E", u"\u30AC", "half-width kana and voiced mark"},
    {NormalForm::kKD, u"\uFB01", u"fi", "ligature"},
    {NormalForm::kD, u"a\u0301\u0316", u"a\u0316\u0301", "canonical reordering"},
    {NormalForm::kC, u"a\xD800z", u"a\xD800z", "an unpaired surrogate is carried through"},
};

struct PairCase {
  char32_t first, second;
  char32_t composite;  // 0: none
  const char* why;
};

inline constexpr PairCase kPairs[] = {
    {0x304B, 0x3099, 0x304C, "か and the voiced mark"},
    {U'a', 0x0301, 0x00E1, "a and acute"},
    {0x1100, 0x1161, 0xAC00, "Hangul leading consonant and vowel"},
    {0x304C, 0x3099, 0, "already voiced"},
    {0x3099, 0x304B, 0, "the wrong way round"},
    {0x30AB, 0x309B, 0, "a spacing mark composes with nothing"},
};

}  // namespace quornel::testing::unicode_properties
