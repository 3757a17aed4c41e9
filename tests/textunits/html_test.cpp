#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "textunits/TextUnits.h"
#include "textunits/unit_screen.h"
#include "textunits/support/html_reference.h"
#include "textunits/support/random_text.h"
#include "textunits/support/screens.h"

namespace {

std::string Hex(const std::u16string& s) {
  std::ostringstream out;
  out << std::hex << std::uppercase << '[';
  for (std::size_t i = 0; i < s.size(); ++i) out << (i ? " " : "") << static_cast<unsigned>(s[i]);
  out << ']';
  return out.str();
}

// Literals with U+0000 inside: "a" + U+0000 + "b" is Z(u"a", u"b").
std::u16string Z(const char16_t* before, const char16_t* after) {
  std::u16string s = before;
  s.push_back(u'\0');
  return s + after;
}

struct Case {
  std::u16string text;
  std::u16string expected;
  const char* why;
};

// --- Encoding -------------------------------------------------------------------

TEST(HTMLEncode, Cases) {
  const Case cases[] = {
      {u"", u"", "empty"},
      {u"\"&<>'", u"&quot;&amp;&lt;&gt;'", "the four markup characters; the apostrophe stays"},
      {u"\U0001F600", u"&#x1F600;", "outside the BMP: upper-case hex reference"},
      {u"\U00010000\U0000FFFF", u"&#x10000;\uFFFF", "either side of the plane boundary"},
      {u"\U000FFFFF\U00100000", u"&#xFFFFF;&#x100000;", "five and six hex digits"},
      {u"\U0010FFFF", u"&#x10FFFF;", "the last code point"},
      {u"\u00E9\u3042\t\u007F\u00A0", u"\u00E9\u3042\t\u007F\u00A0",
       "BMP characters, control characters included, stay"},
      {u"a\xD800"
       u"b\xDC00",
       u"ab",
       "unpaired surrogates are dropped"},
      {u"\xD800\xD83D\xDE00", u"&#x1F600;", "a lead before a pair is lone; the pair is encoded"},
      {Z(u"a", u"<"), u"a&lt;", "U+0000 vanishes"},
      {u"&#65;", u"&amp;#65;", "a reference in the text is escaped, not kept"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(TuHTMLEncode(c.text)), Hex(c.expected)) << c.why;
}

// --- Decoding -------------------------------------------------------------------

TEST(HTMLDecode, NamedEntities) {
  const Case cases[] = {
      {u"", u"", "empty"},
      {u"&amp;&lt;&gt;&quot;", u"&<>\"", "the four names"},
      {u"&AMP;&Lt;&QUOT;&gT;", u"&<\">", "any case"},
      {u"x&amp", u"x&amp", "no semicolon at the end"},
      {u"&amp &lt", u"&amp &lt", "no semicolon before a space"},
      {u"&nbsp;&apos;&am;&ampx;", u"&nbsp;&apos;&am;&ampx;", "other names stay as they are"},
      {u"&amp;lt;", u"&lt;", "what an entity gives is not read again"},
      {u"&&lt;", u"&<", "an \"&\" that starts nothing, then one that does"},
      {u"&\xD800"
       u"am\xDC00p;",
       u"&",
       "unpaired surrogates inside a name are not there"},
      {Z(u"&am", u"p;"), u"&am", "U+0000 inside a name ends the text"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(TuHTMLDecode(c.text)), Hex(c.expected)) << c.why;
}

TEST(HTMLDecode, NumericReferences) {
  const Case cases[] = {
      {u"&#128512;&#x1F600;", u"\U0001F600\U0001F600", "decimal and hex, outside the BMP"},
      {u"a&#0;b", u"ab", "0 gives nothing"},
      {u"ab&#65", u"abA", "a reference may run to the end of the text"},
      {u"&#65x", u"&#65x", "and fail there"},
      {u"&#12 words and more;z", u"&#12 words and more;z", "the whole stretch is the number text"},
      {u"&#", u"&#", "nothing after"},
      {u"&#;", u"&#;", "empty number text"},
      {u"&#65;&#66;", u"AB", "one after the other"},
      {u"&#&#65;", u"&#A", "the first fails at the second \"&\", which then succeeds"},
      {u"&#6&#;5;", u"&#6&#;5;", "both fail; the second sees the same semicolon"},
      {Z(u"&#65", u"B"), u"AB", "U+0000 can end a reference; the walk goes on after it"},
      {Z(u"&#6a", u"B"), u"&#6a", "but ends the text when the reference fails"},
      {Z(u"A", u"B"), u"A", "U+0000 in the text drops the rest"},
      {u"&#6\xDC00"
       u"5;",
       u"A",
       "unpaired surrogates in the number text are not there"},
      {u"&\xD800#65;", u"A", "nor between \"&\" and \"#\""},
      {u"&#\U0001F600;", u"&#\U0001F600;", "a pair in the number text fails"},
      {u"&#\uFF16\uFF15;", u"&#\uFF16\uFF15;", "full-width digits are not digits"},
      {u"a\xD800"
       u"b\xDC00\U0001F600",
       u"ab\U0001F600",
       "unpaired surrogates in the text are dropped"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(TuHTMLDecode(c.text)), Hex(c.expected)) << c.why;
}

// The number text between "&#" and ";"; a failed one is copied as it stands.
TEST(HTMLDecode, NumberSyntax) {
  const struct {
    const char16_t* number;
    std::u16string value;  // what the reference gives
    bool fails;
  } cases[] = {
      {u"65", u"A", false},
      {u"x41", u"A", false},
      {u"X41", u"A", false},
      {u"$41", u"A", false},
      {u"0x41", u"A", false},
      {u"0X41", u"A", false},
      {u"xaBc", u"\u0ABC", false},
      {u"+65", u"A", false},
      {u"  65", u"A", false},
      {u"00065", u"A", false},
      {u"x00000000041", u"A", false},
      {u"-0", u"", false},
      {u"-x0", u"", false},
      {u"0", u"", false},
      {u"xD800", u"\xD800", false},
      {u"65536", u"\U00010000", false},
      {u"1114111", u"\U0010FFFF", false},
      {u"1114112", u"\uFFFD", false},
      {u"xFFFFFFFF", u"\uFFFD", false},
      {u"2147483647", u"\uFFFD", false},
      {u"-2147483648", u"\uFFFD", false},
      {u"-1", u"\uFFFD", false},
      {u"-$FFFFFFBF", u"A", false},  // negated modulo 2^32
      {u"65 ", u"", true},
      {u"", u"", true},
      {u" ", u"", true},
      {u"x", u"", true},
      {u"$", u"", true},
      {u"0x", u"", true},
      {u"+", u"", true},
      {u"6a", u"", true},
      {u"x4g", u"", true},
      {u"- 65", u"", true},
      {u"+-65", u"", true},
      {u"x-41", u"", true},
      {u"x 41", u"", true},
      {u"00x41", u"", true},
      {u"0x0x41", u"", true},
      {u"\t65", u"", true},
      {u"x100000000", u"", true},
      {u"2147483648", u"", true},
      {u"-2147483649", u"", true},
      {u"99999999999999999999", u"", true},
  };
  for (const auto& c : cases) {
    const std::u16string text = u"&#" + std::u16string(c.number) + u";z";
    const std::u16string expected = c.fails ? text : c.value + u"z";
    EXPECT_EQ(Hex(TuHTMLDecode(text)), Hex(expected)) << Hex(c.number);
  }
}

// --- Against the literal walk ------------------------------------------------------

// Runs a test with the screen the processor picks and, where that is the AVX2
// one, again with the baseline screen: stops are found from either's masks.
class HTMLScreens : public testing_support::BothScreens {};
QUORNEL_BOTH_SCREENS(HTMLScreens);

// Text made of the pieces where the decoder branches: "&", "#", ";",
// signs, prefixes, digits, names in any case, spaces, U+0000 and surrogates,
// paired and not, and a few ordinary characters.
std::u16string MarkupText(std::mt19937& rng, std::size_t pieces) {
  static const std::u16string kPieces[] = {
      u"&",   u"&",    u"#",   u"&#",   u";",    u";",    u"0",     u"1",       u"6",     u"9",
      u"x",   u"X",    u"0x",  u"$",    u"+",    u"-",    u" ",     u"a",       u"F",     u"g",
      u"amp", u"AmP",  u"lt",  u"gT",   u"quot", u"QUOT", u"nbsp",  u"\u3042",  u"\u6F22", u"<",
      u"\"",  u"\xD800", u"\xDC00", u"\U0001F600", u"\U0010FFFF",
      u"4294967295", u"2147483648", u"ffffffff", u"00000000000",
  };
  std::u16string text;
  for (std::size_t k = 0; k < pieces; ++k) {
    // U+0000 ends the decoder's walk, so it comes rarely enough that most
    // texts are read well past their start.
    if (rng() % 256 == 0) {
      text.push_back(u'\0');
    } else {
      text += kPieces[rng() % std::size(kPieces)];
    }
  }
  return text;
}

TEST_P(HTMLScreens, DecodeMatchesReferenceOnMarkupText) {
  std::mt19937 rng(631);
  for (const std::size_t pieces : testing_support::kInterestingLengths) {
    for (int round = 0; round < 60; ++round) {
      const std::u16string text = MarkupText(rng, pieces);
      ASSERT_EQ(Hex(TuHTMLDecode(text)), Hex(reference::TuHTMLDecode(text))) << Hex(text);
    }
  }
}

// Every text of up to five units over the units a numeric reference is made of.
TEST(HTMLDecode, MatchesReferenceOnEveryShortText) {
  static constexpr char16_t kUnits[] = {u'&', u'#', u';', u'0', u'1', u'x', u'$',
                                        u'-', u' ', u'A', 0,    0xD83D, 0xDE00};
  constexpr std::size_t kCount = std::size(kUnits);
  std::u16string text;
  for (std::size_t length = 1; length <= 5; ++length) {
    std::vector<std::size_t> digits(length, 0);
    text.assign(length, u'\0');
    for (;;) {
      for (std::size_t i = 0; i < length; ++i) text[i] = kUnits[digits[i]];
      ASSERT_EQ(TuHTMLDecode(text), reference::TuHTMLDecode(text)) << Hex(text);
      std::size_t i = 0;
      while (i < length && ++digits[i] == kCount) digits[i++] = 0;
      if (i == length) break;
    }
  }
}

TEST_P(HTMLScreens, EncodeMatchesReferenceOnRandomText) {
  static constexpr char16_t kMarkup[] = {u'"', u'&', u'<', u'>', u'\'', u';', u'#'};
  testing_support::RandomText random(632);
  for (const std::size_t length : testing_support::kInterestingLengths) {
    for (int round = 0; round < 40; ++round) {
      const std::u16string text = random.Make(length, kMarkup);
      ASSERT_EQ(Hex(TuHTMLEncode(text)), Hex(reference::TuHTMLEncode(text))) << Hex(text);
    }
  }
}

// Markup text is the hard case for the encoder too: the encoded form must
// decode to the text less what UTF-16 to code points drops.
TEST_P(HTMLScreens, DecodeAfterEncodeGivesTheTextBack) {
  static constexpr char16_t kMarkup[] = {u'"', u'&', u'<', u'>', u'\'', u';', u'#'};
  testing_support::RandomText random(633);
  std::mt19937 rng(634);
  for (const std::size_t length : testing_support::kInterestingLengths) {
    for (int round = 0; round < 20; ++round) {
      for (const std::u16string& text : {random.Make(length, kMarkup), MarkupText(rng, length)}) {
        ASSERT_EQ(Hex(TuHTMLDecode(TuHTMLEncode(text))), Hex(reference::WithoutLoneSurrogatesAndZeros(text)))
            << Hex(text);
      }
    }
  }
}

// --- Long texts -------------------------------------------------------------------

std::u16string Repeat(const std::u16string& piece, std::size_t units) {
  std::u16string text;
  text.reserve(units + piece.size());
  while (text.size() < units) text += piece;
  return text;
}

// A literal walk searches for the ";" of every "&#" again, and reads the
// whole number text before it looks at it: hundreds of billions of steps here.
// They must finish like any other megabyte.
TEST(HTMLDecode, MegabyteOfFailingReferencesInOnePass) {
  constexpr std::size_t kUnits = std::size_t{1} << 20;
  const std::u16string hashes = Repeat(u"&#", kUnits);
  EXPECT_EQ(TuHTMLDecode(hashes), hashes);
  EXPECT_EQ(TuHTMLDecode(hashes + u";"), hashes + u";");
  EXPECT_EQ(TuHTMLDecode(hashes + u"65;"), hashes.substr(0, hashes.size() - 2) + u"A");

  // Each "&#1" fails at the next "&"; the last one runs to the end.
  const std::u16string ones = Repeat(u"&#1", kUnits);
  EXPECT_EQ(TuHTMLDecode(ones), ones.substr(0, ones.size() - 3) + u"\u0001");

  // One reference a megabyte long, read once: leading zeros and spaces are free.
  for (const char16_t* prefix : {u"&#", u"&#x", u"&# "}) {
    const char16_t filler = prefix[2] == u' ' ? u' ' : u'0';
    const std::u16string long_reference = prefix + std::u16string(kUnits, filler) + u"65;";
    EXPECT_EQ(TuHTMLDecode(long_reference + long_reference), prefix[2] == u'x' ? u"ee" : u"AA")
        << Hex(prefix);
  }
  // A digit too many fails early; what follows is copied once.
  const std::u16string overlong = u"&#" + std::u16string(kUnits, u'7') + u";";
  EXPECT_EQ(TuHTMLDecode(overlong + u"&#66;"), overlong + u"B");
}

}  // namespace
