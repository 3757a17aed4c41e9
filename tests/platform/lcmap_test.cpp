// LCMapStringW and LCMapStringA: the results recorded on the reference
// platform for kana, width and case, the flag words refused, the locales,
// byte reversal, Chinese script, sort keys and their byte count, and the size
// contract (size query equals fill, a short buffer is never written past).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/under_wine.h"
#include "platform/support/lcmap_calls.h"
#include "platform/winapi.h"
#include "tables/locales/locale_table.h"
#include "tables/width_forms/width_forms.h"

namespace pf = quornel::platform;

namespace {

using quornel::testing::Hex;
using quornel::testing::KeyW;
using quornel::testing::Sign;

constexpr pf::LCID kJapanese = 0x0411;
constexpr pf::LCID kTurkish = 0x041F;
constexpr pf::LCID kAzeriLatin = 0x042C;
// Every buffer slot is filled with this value beforehand, so any unit a call writes, in range or
// past it, shows as changed.
constexpr char16_t kCanary = 0x5A5A;
// The number of canary units placed after the capacity that a call is allowed to use.
constexpr std::size_t kGuard = 4;

// か が カ ガ ｶ ﾞ ゔ ヴ ヵ, a space, a A ａ Ａ: the reference platform's fixture.
const std::u16string kKanaText =
    u"\u304B\u304C\u30AB\u30AC\uFF76\uFF9E\u3094\u30F4\u30F5 aA\uFF41\uFF21";

// Holds the return value, the last error read right after the call, and the units the call filled.
struct Outcome {
  int result;
  pf::DWORD error;
  std::u16string text;
};

// One call into a buffer of `capacity` units with guard units after it;
// a write past `capacity` fails the test.
Outcome CallW(pf::LCID locale, pf::DWORD flags, std::u16string_view src, int capacity) {
  // The buffer has capacity + kGuard units, all set to the canary.
  std::vector<char16_t> buffer(static_cast<std::size_t>(capacity) + kGuard, kCanary);
  pf::SetLastError(0xDEAD);
  const int result = pf::LCMapStringW(locale, flags, src.data(), static_cast<int>(src.size()),
                                      capacity == 0 ? nullptr : buffer.data(), capacity);
  const pf::DWORD error = pf::GetLastError();
  for (std::size_t i = static_cast<std::size_t>(capacity); i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], kCanary) << "written past a buffer of " << capacity;
  }
  // Only a positive result with a non-zero capacity counts as written units; a size query's result
  // is a length and leaves text empty.
  const int filled = capacity > 0 && result > 0 ? result : 0;
  return {result, error, std::u16string(buffer.data(), static_cast<std::size_t>(filled))};
}

// The size query, the fill into a buffer of exactly that size, and a buffer
// one unit short, which must fail untouched. Returns the mapped text.
std::u16string MapW(pf::LCID locale, pf::DWORD flags, std::u16string_view src) {
  // MapW runs three steps in order: the size query here, the fill into exactly that many units,
  // and then the short buffer.
  const Outcome query = CallW(locale, flags, src, 0);
  EXPECT_EQ(query.error, pf::ERROR_SUCCESS);
  if (query.result <= 0) {
    ADD_FAILURE() << "size query returned " << query.result << ", error " << query.error;
    // Returning empty makes ExpectRows compare the expected text against nothing, so both failures
    // appear.
    return {};
  }
  const Outcome fill = CallW(locale, flags, src, query.result);
  EXPECT_EQ(fill.result, query.result) << "size query and fill disagree";
  EXPECT_EQ(fill.error, pf::ERROR_SUCCESS);

  if (query.result > 1) {  // a size of 0 would be a size query
    std::vector<char16_t> shortBuffer(static_cast<std::size_t>(query.result) + kGuard, kCanary);
    pf::SetLastError(0);
    // The short call gets query.result - 1 as its capacity but a vector of query.result + kGuard
    // units, so any write at all is caught.
    EXPECT_EQ(pf::LCMapStringW(locale, flags, src.data(), static_cast<int>(src.size()),
                               shortBuffer.data(), query.result - 1),
              0);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INSUFFICIENT_BUFFER);
    // Every unit must still hold the canary, including the ones the call was allowed to write: a
    // failed call leaves the destination untouched.
    for (const char16_t u : shortBuffer) EXPECT_EQ(u, kCanary) << "a short buffer was written";
  }
  return fill.text;
}

// One mapping expectation. ExpectRows compares through Hex, so a mismatch prints code units rather
// than raw UTF-16.
struct Row {
  pf::LCID locale;
  pf::DWORD flags;
  std::u16string in, out;
  const char* why;
};

void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Hex(MapW(r.locale, r.flags, r.in)), Hex(r.out));
  }
}

// The flag words are given as raw numbers, and each row's why string names what they ask for;
// 0x600000 and 0x900000 combine two mappings, and their strings give the order.
TEST(LCMapString, KanaWidthAndCaseAsRecordedFor0411) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's LCMapStringW writes into a destination one unit short before failing; Windows leaves it untouched");
  // Two full-width letters and their four-unit half-width spelling. Mapping both ways shows one
  // letter expanding to a letter plus a mark, and the pair joining back into one unit.
  const std::u16string ga_pa = u"\u30AC\u30D1";
  const std::u16string halfGaPa = u"\uFF76\uFF9E\uFF8A\uFF9F";
  ExpectRows({
      {kJapanese, 0x100, kKanaText,
       u"\u304B\u304C\u30AB\u30AC\uFF76\uFF9E\u3094\u30F4\u30F5 aa\uFF41\uFF41", "lowercase"},
      {kJapanese, 0x200, kKanaText,
       u"\u304B\u304C\u30AB\u30AC\uFF76\uFF9E\u3094\u30F4\u30F5 AA\uFF21\uFF21",
       "uppercase: kana unchanged"},
      {kJapanese, 0x100000, kKanaText,
       u"\u304B\u304C\u304B\u304C\uFF76\uFF9E\u3094\u3094\u3095 aA\uFF41\uFF21",
       "hiragana: half-width katakana unchanged, ヵ → ゕ"},
      {kJapanese, 0x200000, kKanaText,
       u"\u30AB\u30AC\u30AB\u30AC\uFF76\uFF9E\u30F4\u30F4\u30F5 aA\uFF41\uFF21", "katakana"},
      {kJapanese, 0x400000, kKanaText,
       u"\u304B\u304C\uFF76\uFF76\uFF9E\uFF76\uFF9E\u3094\uFF73\uFF9E\u30F5 aAaA",
       "half width: ガ → ｶﾞ, ヴ → ｳﾞ; hiragana and ヵ have no half-width form"},
      {kJapanese, 0x800000, kKanaText,
       u"\u304B\u304C\u30AB\u30AC\u30AC\u3094\u30F4\u30F5\u3000\uFF41\uFF21\uFF41\uFF21",
       "full width: ｶﾞ → ガ as one unit, space → U+3000"},
      {kJapanese, 0x600000, kKanaText,
       u"\uFF76\uFF76\uFF9E\uFF76\uFF76\uFF9E\uFF76\uFF9E\uFF73\uFF9E\uFF73\uFF9E\u30F5 aAaA",
       "katakana then half width"},
      {kJapanese, 0x900000, kKanaText,
       u"\u304B\u304C\u304B\u304C\u304C\u3094\u3094\u3095\u3000\uFF41\uFF21\uFF41\uFF21",
       "full width then hiragana"},
      {kJapanese, 0x01000100, kKanaText,
       u"\u304B\u304C\u30AB\u30AC\uFF76\uFF9E\u3094\u30F4\u30F5 aa\uFF41\uFF41",
       "linguistic lowercase: as lowercase"},
      {kJapanese, 0x400000, ga_pa, halfGaPa, "half width of ガ パ"},
      {kJapanese, 0x800000, halfGaPa, ga_pa, "full width joins them back"},
      {kJapanese, 0x200, std::u16string(u"a\0b", 3), std::u16string(u"A\0B", 3),
       "zero units are mapped like others"},
  });
}

// Cases the record does not show, as Windows (Wine) maps them: the voiced
// marks, letters whose voiced form exists only in katakana, the iteration
// marks, the quotes, the backslash.
TEST(LCMapString, KanaAndWidthBeyondTheRecord) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's LCMapStringW writes into a destination one unit short before failing; Windows leaves it untouched");
  // Here the named flag constants are used. Each row is still run through MapW, so it also checks
  // size query against fill and the untouched short buffer.
  ExpectRows({
      {kJapanese, pf::LCMAP_FULLWIDTH, u"\uFF71\uFF9E\uFF9F", u"\u30A2\u3099\u309A",
       "a mark with no letter to join becomes the combining mark"},
      {kJapanese, pf::LCMAP_FULLWIDTH, u"\u309B\u309C", u"\u3099\u309A", "so does a spacing mark"},
      {kJapanese, pf::LCMAP_HALFWIDTH, u"\u309B\u309C\u3099", u"\uFF9E\uFF9F\uFF9E",
       "spacing and combining marks both have the half-width mark"},
      {kJapanese, pf::LCMAP_HALFWIDTH, u"\u30F7\u30FA\u30F8\u30FE",
       u"\uFF9C\uFF9E\uFF66\uFF9E\u30F0\uFF9E\u30FD\uFF9E",
       "ヷ ヺ split; so do ヸ and ヾ, whose letters have no half-width form"},
      {kJapanese, pf::LCMAP_HALFWIDTH, u"\u2018\u2019\u201C\u201D\u309E", u"''\"\"\u309E",
       "curly quotes are the full-width ' and \"; hiragana ゞ stays"},
      {kJapanese, pf::LCMAP_HALFWIDTH, u"\uFF3C\uFFE5", u"\uFF3C\u00A5", "＼ stays, ￥ becomes ¥"},
      {kJapanese, pf::LCMAP_FULLWIDTH, u"\\'\"", u"\\\uFF07\uFF02", "\\ stays, ' and \" take the full-width forms"},
      {kJapanese, pf::LCMAP_FULLWIDTH, u"\uFF9C\uFF9E\uFF76\uFF9F", u"\u30F7\u30AB\u309A",
       "ﾜﾞ joins; ｶﾟ has no composed form"},
      {kJapanese, pf::LCMAP_HIRAGANA, u"\u30FD\u30FE\u30F7\u30FF\u30FC",
       u"\u309D\u309E\u30F7\u30FF\u30FC", "iteration marks map; ヷ, ヿ and ー have no hiragana"},
      {kJapanese, pf::LCMAP_KATAKANA, u"\u3041\u3096\u309D\u309F", u"\u30A1\u30F6\u30FD\u309F",
       "the whole range; ゟ has no katakana"},
      {kJapanese, pf::LCMAP_HIRAGANA | pf::LCMAP_HALFWIDTH, u"\u30AC\u30C3", u"\u304C\u3063",
       "kana before width: hiragana have no half-width form"},
      {kJapanese, pf::LCMAP_KATAKANA | pf::LCMAP_UPPERCASE, u"\u304Ca", u"\u30ACA",
       "kana with a case"},
      {kJapanese, pf::LCMAP_HALFWIDTH, std::u16string(u"\u30AC\0\u30AC", 3),
       std::u16string(u"\uFF76\uFF9E\0\uFF76\uFF9E", 5), "zero units between expanding letters"},
      {kJapanese, pf::LCMAP_FULLWIDTH, u"\U0001F600\uFF76", u"\U0001F600\u30AB",
       "surrogate pairs pass through"},
  });
}

// Every width pair of the generated table, through the call, both ways, but
// the backslash pair, which Windows does not map (see above).
TEST(LCMapString, EveryWidthPairMapsBothWays) {
  // Each pair of the generated table is tried both ways in the Japanese locale, one unit at a
  // time, through MapW's full size contract.
  for (const auto& pair : quornel::platform::widthforms::WidthPairsByFull()) {
    const std::u16string full(1, pair.full), half(1, pair.half);
    SCOPED_TRACE(Hex(full) + "/ " + Hex(half));
    // The trace is set before the skip, and only the pair whose half-width unit is the backslash
    // is skipped.
    if (pair.half == u'\\') continue;
    EXPECT_EQ(MapW(kJapanese, pf::LCMAP_HALFWIDTH, full), half);
    EXPECT_EQ(MapW(kJapanese, pf::LCMAP_FULLWIDTH, half), full);
  }
}

TEST(LCMapString, CaseKeepsTheLengthAndTurkicRulesNeedTheLinguisticFlag) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's LCMapStringW writes into a destination one unit short before failing; Windows leaves it untouched");
  // Turkish rows differ from the plain rows only in the last two letters, so the dotless and
  // dotted i are what the linguistic flag changes.
  const std::u16string text = u"\u00DF a\u00E9\u0131i";  // ß a é ı i
  const std::u16string caps = u"I\u0130";                // I İ
  constexpr pf::DWORD kLing = pf::LCMAP_LINGUISTIC_CASING;
  // The rows show that case mapping never changes the length here: each unit maps to one unit, or
  // a surrogate pair to a pair.
  ExpectRows({
      {kJapanese, pf::LCMAP_UPPERCASE, text, u"\u00DF A\u00C9\u0131I", "simple: ß and ı stay"},
      {kTurkish, pf::LCMAP_UPPERCASE, text, u"\u00DF A\u00C9\u0131I",
       "no Turkish rule without the flag"},
      {kTurkish, pf::LCMAP_UPPERCASE | kLing, text, u"\u00DF A\u00C9I\u0130", "ı → I, i → İ"},
      {kAzeriLatin, pf::LCMAP_UPPERCASE | kLing, text, u"\u00DF A\u00C9I\u0130",
       "Azerbaijani as Turkish"},
      {kJapanese, pf::LCMAP_LOWERCASE, caps, u"i\u0130", "İ stays without the flag"},
      {kTurkish, pf::LCMAP_LOWERCASE | kLing, caps, u"\u0131i", "I → ı, İ → i"},
      {kJapanese, pf::LCMAP_UPPERCASE | kLing, text, u"\u00DF A\u00C9II",
       "elsewhere the flag gives Unicode's own rules: ı → I"},
      {kJapanese, pf::LCMAP_UPPERCASE, u"\u00B5\u017F\u03C2\u03D0\u01C5\u0345\u1E9B\u00E0",
       u"\u00B5\u017F\u03C2\u03D0\u01C5\u0345\u1E9B\u00C0",
       "only pairs that map back: µ ſ ς ϐ ǅ ͅ ẛ stay, à → À"},
      {kJapanese, pf::LCMAP_LOWERCASE, u"\u1E9E\u2126\u212A\u212B\u01C5\u03F4\u00C0",
       u"\u1E9E\u2126\u212A\u212B\u01C5\u03F4\u00E0", "ẞ Ω K Å ǅ ϴ stay, À → à"},
      {kJapanese, pf::LCMAP_UPPERCASE | kLing, u"\u00B5\u03C2\u01C5", u"\u039C\u03A3\u01C4",
       "with the flag, every simple mapping"},
      {kJapanese, pf::LCMAP_UPPERCASE, u"\U00010428x", u"\U00010400X",
       "a supplementary letter stays two units"},
      {kJapanese, pf::LCMAP_UPPERCASE,
       u"\xD801"
       u"a",
       u"\xD801"
       u"A",
       "a lone surrogate stays"},
  });
}

// Both the wide and the byte call must refuse each word with ERROR_INVALID_FLAGS, even though
// text, length and buffer are all valid.
TEST(LCMapString, RefusedFlagWords) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8 reports 122 for the flag word 0x600 (sort key with byte reversal); Windows reports 1004 (platform notes)");
  const char16_t text[] = u"abc";
  char16_t buffer[8] = {};
  for (const pf::DWORD flags : {
           0x0u,         // nothing asked
           0x1u,         // not a mapping flag
           0x300u,       // both cases
           0x300000u,    // both kana
           0xC00000u,    // both widths
           0x6000000u,   // both Chinese
           0x1000000u,   // linguistic casing without a case
           0x40000000u,  // the code page choice alone
           0x80000200u,  // an unknown bit
           0x600u,       // sort key with a case
           0x500400u,    // sort key with kana and width
           0x2000400u,   // sort key with Chinese
       }) {
    SCOPED_TRACE(flags);
    pf::SetLastError(0);
    EXPECT_EQ(pf::LCMapStringW(kJapanese, flags, text, 3, buffer, 8), 0);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_FLAGS);
    pf::SetLastError(0);
    // The char16_t buffer is reused as bytes; 8 bytes fit easily in its 16.
    EXPECT_EQ(pf::LCMapStringA(kJapanese, flags, "abc", 3, reinterpret_cast<char*>(buffer), 8), 0);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_FLAGS);
  }
}

// Each case has exactly one bad argument. The last two rows show that an unknown locale fails with
// ERROR_INVALID_PARAMETER, not a flag error.
TEST(LCMapString, RefusedArgumentsAndLocales) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's LCMapStringW faults writing through a null destination of non-zero length; Windows fails with error 87");
  const char16_t text[] = u"abc";
  char16_t buffer[8] = {};
  struct Case {
    pf::LCID locale;
    const char16_t* src;
    int srcLength;
    char16_t* dst;
    int dstLength;
    const char* why;
  } const cases[] = {
      {kJapanese, nullptr, 3, buffer, 8, "no source"},
      {kJapanese, text, 0, buffer, 8, "empty source"},
      {kJapanese, text, 3, nullptr, 8, "a size but no destination"},
      {kJapanese, text, 3, buffer, -1, "a negative size"},
      {0x9999, text, 3, buffer, 8, "a locale no one knows"},
      {0x0C00, text, 3, buffer, 8, "the custom-locale stand-in names no locale here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    pf::SetLastError(0);
    EXPECT_EQ(
        pf::LCMapStringW(c.locale, pf::LCMAP_UPPERCASE, c.src, c.srcLength, c.dst, c.dstLength), 0);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_PARAMETER);
  }
  // The byte call has no units to reverse.
  char bytes[8] = {};
  pf::SetLastError(0);
  // LCMAP_BYTEREV, accepted by the wide call, is refused by the byte call as an invalid parameter
  // rather than an invalid flag.
  EXPECT_EQ(pf::LCMapStringA(kJapanese, pf::LCMAP_BYTEREV, "ab", 2, bytes, 8), 0);
  EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_PARAMETER);
}

TEST(LCMapString, InPlaceOnlyForCase) {
  char16_t text[] = u"a\u30AC";
  pf::SetLastError(0);
  // Source and destination are the same buffer. Case mapping is accepted and maps a to A, leaving
  // the kana unchanged.
  EXPECT_EQ(pf::LCMapStringW(kJapanese, pf::LCMAP_UPPERCASE, text, 2, text, 2), 2);
  EXPECT_EQ(std::u16string(text, 2), u"A\u30AC");
  // With the same pointers, the half-width mapping is refused with ERROR_INVALID_FLAGS, and the
  // text keeps the result of the first call.
  EXPECT_EQ(pf::LCMapStringW(kJapanese, pf::LCMAP_HALFWIDTH, text, 2, text, 2), 0);
  EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_FLAGS);
  EXPECT_EQ(std::u16string(text, 2), u"A\u30AC");
}

TEST(LCMapString, StandInLocalesAreAccepted) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's LCMapStringW writes into a destination one unit short before failing; Windows leaves it untouched");
  for (const pf::LCID locale : {pf::LOCALE_NEUTRAL, pf::LOCALE_USER_DEFAULT,
                                pf::LOCALE_SYSTEM_DEFAULT, pf::LOCALE_INVARIANT}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(MapW(locale, pf::LCMAP_UPPERCASE, u"ab"), u"AB");
  }
}

TEST(LCMapString, MinusOneMapsAndCountsTheTerminator) {
  const char16_t text[] = u"ab";
  // With -1 the terminator is counted and mapped: "ab" gives 3 for both the query and the fill,
  // and out[2] becomes the zero unit.
  EXPECT_EQ(pf::LCMapStringW(kJapanese, pf::LCMAP_UPPERCASE, text, -1, nullptr, 0), 3);
  char16_t out[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(pf::LCMapStringW(kJapanese, pf::LCMAP_UPPERCASE, text, -1, out, 3), 3);
  EXPECT_EQ(std::u16string(out, 3), std::u16string(u"AB\0", 3));
}

TEST(LCMapString, ByteReversalAndChineseScript) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8 refuses LCMAP_BYTEREV and leaves Chinese script unmapped; Windows swaps the bytes and maps between simplified and traditional (platform notes)");
  // Byte reversal swaps each unit's two bytes, so U+304B becomes U+4B30. Combined with uppercase,
  // the case mapping comes first: a becomes U+0041, then U+4100.
  ExpectRows({
      {kJapanese, pf::LCMAP_BYTEREV, u"\u304B\u0041", u"\u4B30\u4100", "each unit's bytes swap"},
      {kJapanese, pf::LCMAP_BYTEREV | pf::LCMAP_UPPERCASE, u"a", u"\u4100", "after the case"},
      {0x0804, pf::LCMAP_SIMPLIFIED_CHINESE, u"\u8AAA\u570B", u"\u8BF4\u56FD", "說國 → 说国"},
      {0x0404, pf::LCMAP_TRADITIONAL_CHINESE, u"\u8BF4\u56FD", u"\u8AAA\u570B", "说国 → 說國"},
      {kJapanese, pf::LCMAP_SIMPLIFIED_CHINESE, std::u16string(u"\u570B\0a", 3),
       std::u16string(u"\u56FD\0a", 3), "zero units and Latin pass through"},
  });
}

// --- Sort keys -------------------------------------------------------------------

// Texts that differ in kana type, in width or by a zero unit get different
// keys, each with no zero byte but its last.
TEST(LCMapString, SortKeysTellApartWhatWindowsKeysDo) {
  // Each key must contain exactly one zero byte, its last, and no two of these texts may share a
  // key.
  QUORNEL_SKIP_UNDER_WINE("Wine 8 gives \"ab\" and \"a U+0000 b\" the same sort key; Windows' keys tell them apart (its sort keys are its own, platform notes)");
  const std::u16string texts[] = {u"\u3042", u"\u30A2", u"\uFF71", u"ab",
                                  std::u16string(u"a\0b", 3)};
  std::vector<std::vector<std::uint8_t>> keys;
  for (const auto& t : texts) {
    keys.push_back(KeyW(kJapanese, t));
    ASSERT_FALSE(keys.back().empty());
    // std::find returns the first zero byte, so it equals end() - 1 only when the last byte is the
    // only zero.
    EXPECT_EQ(std::find(keys.back().begin(), keys.back().end(), 0), keys.back().end() - 1)
        << Hex(t);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      EXPECT_NE(keys[i], keys[j]) << Hex(texts[i]) << "vs " << Hex(texts[j]);
    }
  }
}

TEST(LCMapString, SortKeyIsCountedInBytesByTheWideCall) {
  const std::u16string text = u"ab\u3042";
  const std::vector<std::uint8_t> key = KeyW(kJapanese, text);
  ASSERT_GE(key.size(), 3u);
  // n is the key's length in bytes, trailing zero included, which is what the call returns for
  // LCMAP_SORTKEY.
  const int n = static_cast<int>(key.size());

  // A caller that sizes a UTF-16 buffer by the answer gets the key in its
  // first n bytes and the rest untouched.
  std::vector<char16_t> units(key.size(), kCanary);
  // For a sort key, the wide call reads dstLength as a byte count, so n bytes land in the first
  // units of a char16_t buffer.
  EXPECT_EQ(pf::LCMapStringW(kJapanese, pf::LCMAP_SORTKEY, text.data(), 3, units.data(), n), n);
  EXPECT_EQ(std::memcmp(units.data(), key.data(), key.size()), 0);
  // touched is the number of units the n bytes reach, rounding up: a 7-byte key touches 4 units,
  // the last of them half written.
  const std::size_t touched = (key.size() + 1) / 2;
  for (std::size_t i = touched; i < units.size(); ++i) EXPECT_EQ(units[i], kCanary) << i;

  pf::SetLastError(0);
  // One byte short of the key fails with ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(pf::LCMapStringW(kJapanese, pf::LCMAP_SORTKEY, text.data(), 3, units.data(), n - 1), 0);
  EXPECT_EQ(pf::GetLastError(), pf::ERROR_INSUFFICIENT_BUFFER);

  // The terminator of a -1 length is no part of the text.
  std::vector<std::uint8_t> viaMinusOne(key.size() + 4, 0xEE);
  // Offering n + 4 bytes with a -1 length still returns n, and the first n bytes match the key
  // made from the explicit length 3.
  EXPECT_EQ(pf::LCMapStringW(kJapanese, pf::LCMAP_SORTKEY, text.c_str(), -1,
                             reinterpret_cast<char16_t*>(viaMinusOne.data()), n + 4),
            n);
  viaMinusOne.resize(key.size());
  EXPECT_EQ(viaMinusOne, key);

  // Byte reversal swaps the key's bytes in pairs; an odd last byte stays.
  std::vector<std::uint8_t> reversed = key;
  // Swaps bytes 0 and 1, 2 and 3, and so on; with an odd size the last byte has no partner and
  // keeps its place.
  for (std::size_t i = 0; i + 1 < reversed.size(); i += 2) std::swap(reversed[i], reversed[i + 1]);
  EXPECT_EQ(KeyW(kJapanese, text, pf::LCMAP_BYTEREV), reversed);

  // The byte call converts from the locale's code page first: the same key.
  const std::string sjis = "ab\x82\xA0";
  std::vector<char> bytes(key.size());
  EXPECT_EQ(pf::LCMapStringA(kJapanese, pf::LCMAP_SORTKEY, sjis.data(), 4, bytes.data(), n), n);
  EXPECT_EQ(std::memcmp(bytes.data(), key.data(), key.size()), 0);
}

// --- The byte call -------------------------------------------------------------

std::string MapA(pf::LCID locale, pf::DWORD flags, const std::string& src, int srcLength = -2) {
  // -2 stands for "use src.size()", because -1 is a real argument that means the text is
  // terminated.
  if (srcLength == -2) srcLength = static_cast<int>(src.size());
  const int n = pf::LCMapStringA(locale, flags, src.data(), srcLength, nullptr, 0);
  // A failed size query returns "error N" in place of text, so EXPECT_EQ prints the error code
  // next to the expected bytes.
  if (n <= 0) return "error " + std::to_string(pf::GetLastError());
  // The fill gets n bytes of room inside a string of n + kGuard 'Z' bytes; the next check proves
  // the guard bytes are unchanged.
  std::string out(static_cast<std::size_t>(n) + kGuard, 'Z');
  EXPECT_EQ(pf::LCMapStringA(locale, flags, src.data(), srcLength, out.data(), n), n);
  EXPECT_EQ(out.substr(static_cast<std::size_t>(n)), std::string(kGuard, 'Z'));
  // As in MapW, a buffer one byte short must fail with ERROR_INSUFFICIENT_BUFFER and leave every
  // byte as 'Z'.
  if (n > 1) {
    std::string shortOut(static_cast<std::size_t>(n), 'Z');
    pf::SetLastError(0);
    EXPECT_EQ(pf::LCMapStringA(locale, flags, src.data(), srcLength, shortOut.data(), n - 1), 0);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(shortOut, std::string(static_cast<std::size_t>(n), 'Z'));
  }
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Each row's input and output bytes are in the code page its why string names; the text converts
// to UTF-16, maps, and converts back.
TEST(LCMapString, ByteCallConvertsThroughTheLocalesCodePage) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's LCMapStringA writes into a destination one byte short before failing; Windows leaves it untouched");
  struct Case {
    pf::LCID locale;
    pf::DWORD flags;
    std::string in, out;
    const char* why;
  } const cases[] = {
      {kJapanese, pf::LCMAP_HALFWIDTH, "\x83\x4A\x83\x4B", "\xB6\xB6\xDE", "カ ガ → ｶ ｶﾞ in 932"},
      {kJapanese, pf::LCMAP_FULLWIDTH, "\xB6\xDE", "\x83\x4B", "ｶﾞ → ガ"},
      {kJapanese, pf::LCMAP_KATAKANA | pf::LCMAP_HALFWIDTH, "\x82\xA9", "\xB6", "か → ｶ"},
      {kJapanese, pf::LCMAP_UPPERCASE, std::string("a\0b", 3), std::string("A\0B", 3),
       "zero bytes are mapped like others"},
      {0x0419, pf::LCMAP_UPPERCASE, "\xE0\xFF", "\xC0\xDF", "а я → А Я in 1251"},
      {0x0408, pf::LCMAP_LOWERCASE, "\xC1", "\xE1", "Β → β in 1253"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(MapA(c.locale, c.flags, c.in), c.out);
  }
  EXPECT_EQ(MapA(kJapanese, pf::LCMAP_UPPERCASE, "ab", -1), std::string("AB\0", 3))
      << "-1 maps and counts the terminator";
}

// A locale written only in Unicode has no ANSI code page: it converts with
// the system's, as LOCALE_USE_CP_ACP asks any locale to.
TEST(LCMapString, ByteCallUsesTheSystemCodePageWhereTheLocaleHasNone) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8's LCMapStringA writes into a destination one byte short before failing; Windows leaves it untouched");
  // The expected bytes assume system code page 932, so on any other code page the test is skipped.
  if (pf::GetACP() != 932) GTEST_SKIP() << "needs QUORNEL_ACP=932";
  EXPECT_EQ(MapA(0x0439, pf::LCMAP_KATAKANA, "\x82\xA9"), "\x83\x4A") << "hi-IN";
  EXPECT_EQ(MapA(0x0419, pf::LCMAP_KATAKANA | pf::LOCALE_USE_CP_ACP, "\x82\xA9"), "\x83\x4A")
      << "ru-RU with LOCALE_USE_CP_ACP";
  EXPECT_EQ(MapA(pf::LOCALE_SYSTEM_DEFAULT, pf::LCMAP_KATAKANA, "\x82\xA9"), "\x83\x4A")
      << "the system's locale";
}

// Every locale of the table is one ICU knows, and every ANSI code page it
// names is one the platform converts; a new row that breaks either shows here.
TEST(LCMapString, EveryTableLocaleMapsAndItsCodePageConverts) {
  // Each row must accept a one-unit uppercase mapping. A row with a non-zero ANSI code page must
  // also have GetCPInfo succeed for that code page.
  for (const auto& row : quornel::locales::AllLocaleCodePages()) {
    SCOPED_TRACE(row.name);
    char16_t out[1] = {};
    // A one-unit buffer holds exactly the one mapped unit, so a result of 1 shows the locale was
    // accepted.
    EXPECT_EQ(pf::LCMapStringW(row.lcid, pf::LCMAP_UPPERCASE, u"a", 1, out, 1), 1);
    EXPECT_EQ(out[0], u'A');
    pf::CPINFO info;
    // A code page of 0 means the row has no ANSI code page, and it is not checked for conversion.
    if (row.ansiCodePage != 0) {
      EXPECT_TRUE(pf::GetCPInfo(row.ansiCodePage, &info));
    }
  }
}

// --- Generated tables --------------------------------------------------------

void ExpectGeneratorCurrent(const std::string& script, const std::string& dataFile) {
  // Skips when the data file or python3 is missing. Otherwise it runs the generator with --check
  // against the data file and expects an exit status of 0.
  if (!std::filesystem::exists(dataFile)) GTEST_SKIP() << "no " << dataFile;
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = "python3 " + std::string(QUORNEL_SOURCE_DIR) + "/" + script +
                              " --check --data-file " + dataFile;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(LocaleTableGenerator, CommittedTableIsCurrent) {
  ExpectGeneratorCurrent("tables/locales/gen_locale_tables.py",
                         std::string(QUORNEL_DATA_DIR) + "/lcid-codepages.tsv");
}

TEST(WidthFormsGenerator, CommittedTableIsCurrent) {
  ExpectGeneratorCurrent("tables/width_forms/gen_width_forms.py",
                         std::string(QUORNEL_DATA_DIR) + "/ucd-5.1.0/UnicodeData.txt");
}

}  // namespace
