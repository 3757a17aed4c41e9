// The web build's GB18030 and HZ converters (platform/web/chinese_codecs.h),
// compiled natively and held to the native build's, which are ICU's
// (platform/posix/icu_stream.cpp): every code point both ways, every byte
// sequence of the code pages' shapes, and malformed input whole, byte by
// byte and cut in two anywhere. Also checks that the generated table is
// current.
#include "platform/web/chinese_codecs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unicode/uvernum.h>  // U_ICU_VERSION

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ios>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/code_page_stream.h"
#include "platform/winapi.h"
#include "tables/gb18030/gb18030_data.h"

namespace quornel::platform {
namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kHz = 52936;

std::unique_ptr<Decoder> Native(UINT cp, bool strict) { return MakeDecoder(cp, strict ? MB_ERR_INVALID_CHARS : 0); }
std::unique_ptr<Decoder> Web(UINT cp, bool strict) {
  return cp == kGb18030 ? web::MakeGb18030Decoder(strict) : web::MakeHzDecoder(strict);
}
std::unique_ptr<Encoder> NativeEncoder(UINT cp, bool strict, LPCSTR defaultChar) {
  return MakeEncoder(cp, strict ? WC_ERR_INVALID_CHARS : 0, defaultChar);
}
std::unique_ptr<Encoder> WebEncoder(UINT cp, bool strict, LPCSTR defaultChar) {
  return cp == kGb18030 ? web::MakeGb18030Encoder(strict, defaultChar) : web::MakeHzEncoder(defaultChar);
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char b[4];
  for (const unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

std::string Hex(std::u16string_view units) {
  std::string out;
  char b[8];
  for (const char16_t u : units) {
    std::snprintf(b, sizeof b, "%04X ", static_cast<unsigned>(u));
    out += b;
  }
  return out;
}

// What a decoder made of a text fed in pieces: whether it took them all,
// its units, and Held after each piece it took.
struct Decoded {
  bool ok = true;
  std::u16string units;
  std::vector<std::size_t> held;
  bool operator==(const Decoded&) const = default;
};

Decoded Feed(Decoder& decoder, std::string_view bytes, const std::vector<std::size_t>& cuts) {
  Decoded d;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size() && d.ok; ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
    d.ok = decoder.Feed(bytes.substr(from, to - from), i == cuts.size(), d.units);
    if (d.ok) d.held.push_back(decoder.Held());
    from = to;
  }
  return d;
}

// Decodes `bytes` as both builds do, leniently and strictly, whole, byte by
// byte and cut in two at each place; each way must give the same.
void ExpectSameDecoding(UINT cp, std::string_view bytes) {
  std::vector<std::vector<std::size_t>> ways = {{}};
  std::vector<std::size_t> bytewise;
  for (std::size_t i = 1; i <= bytes.size(); ++i) {
    bytewise.push_back(i);
    if (i < bytes.size()) ways.push_back({i});
  }
  ways.push_back(bytewise);
  for (const bool strict : {false, true}) {
    for (const auto& cuts : ways) {
      const Decoded native = Feed(*Native(cp, strict), bytes, cuts);
      const Decoded web = Feed(*Web(cp, strict), bytes, cuts);
      if (native != web) {
        const std::string how = cuts.empty() ? "whole" : "in " + std::to_string(cuts.size() + 1) + " pieces";
        ADD_FAILURE() << "code page " << cp << ", " << Hex(bytes) << (strict ? "strictly " : "leniently ") << how
                      << ": native " << (native.ok ? "" : "fails after ") << Hex(native.units) << ", web "
                      << (web.ok ? "" : "fails after ") << Hex(web.units)
                      << (native.held != web.held ? "(they hold other bytes)" : "");
        return;
      }
    }
  }
}

// Whether both builds decode `bytes` whole alike, leniently and strictly.
bool SameWholeDecoding(UINT cp, std::string_view bytes) {
  for (const bool strict : {false, true}) {
    if (Feed(*Native(cp, strict), bytes, {}) != Feed(*Web(cp, strict), bytes, {})) return false;
  }
  return true;
}

// Fails, naming the first of `items` (pieces of `bytes`, one sequence each)
// that decodes otherwise alone, when `bytes` decode otherwise.
void ExpectSameBlock(UINT cp, std::string_view bytes, const std::vector<std::string>& items) {
  if (SameWholeDecoding(cp, bytes)) return;
  for (const std::string& item : items) {
    if (!SameWholeDecoding(cp, item)) {
      ADD_FAILURE() << "code page " << cp << ": " << Hex(item) << "decodes otherwise";
      return;
    }
  }
  ADD_FAILURE() << "code page " << cp << ": " << Hex(bytes.substr(0, 16)) << "... decodes otherwise";
}

struct Encoded {
  bool ok = true;
  std::string bytes;
  bool used = false;
  bool operator==(const Encoded&) const = default;
};

// Encodes `units` whole, or unit by unit and then an empty last piece.
Encoded Feed(Encoder& encoder, std::u16string_view units, bool unitwise) {
  Encoded e;
  if (unitwise) {
    for (std::size_t i = 0; i < units.size() && e.ok; ++i) e.ok = encoder.Feed(units.substr(i, 1), false, e.bytes);
    if (e.ok) e.ok = encoder.Feed({}, true, e.bytes);
  } else {
    e.ok = encoder.Feed(units, true, e.bytes);
  }
  e.used = encoder.UsedDefault();
  return e;
}

void ExpectSameEncoding(UINT cp, std::u16string_view units, LPCSTR defaultChar, bool unitwise = true) {
  for (const bool strict : {false, true}) {
    if (strict && cp == kHz) continue;  // HZ takes no WC_ERR_INVALID_CHARS
    for (const bool pieces : {false, unitwise}) {
      const Encoded native = Feed(*NativeEncoder(cp, strict, defaultChar), units, pieces);
      const Encoded web = Feed(*WebEncoder(cp, strict, defaultChar), units, pieces);
      if (native != web) {
        ADD_FAILURE() << "code page " << cp << ", " << Hex(units.substr(0, 16)) << (strict ? "strictly" : "")
                      << (pieces ? " unit by unit" : "") << ": native " << (native.ok ? "" : "fails after ")
                      << Hex(native.bytes.substr(0, 48)) << (native.used ? "(default used)" : "") << ", web "
                      << (web.ok ? "" : "fails after ") << Hex(web.bytes.substr(0, 48))
                      << (web.used ? "(default used)" : "");
        return;
      }
    }
  }
}

std::u16string Utf16(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
}

class ChineseCodecs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string_view(gb18030::kIcuVersion) != U_ICU_VERSION) {
      GTEST_SKIP() << "the table is ICU " << gb18030::kIcuVersion << "'s, but this ICU is " << U_ICU_VERSION
                   << "; rebuild it with tables/gb18030/gen_gb18030_tables.py";
    }
  }
};

// Every code point written in runs of 256 (HZ changing modes between
// them), then the bytes read back, by both builds alike. A run that differs
// is told code point by code point.
TEST_F(ChineseCodecs, EveryCodePointBothWays) {
  for (const UINT cp : {kGb18030, kHz}) {
    SCOPED_TRACE(cp);
    int faults = 0;
    for (char32_t block = 0; block < 0x110000 && faults < 5; block += 0x100) {
      if (block >= 0xD800 && block < 0xE000) continue;
      std::u16string units;
      for (char32_t c = block; c < block + 0x100; ++c) units += Utf16(c);
      const Encoded native = Feed(*NativeEncoder(cp, false, nullptr), units, false);
      if (native != Feed(*WebEncoder(cp, false, nullptr), units, false)) {
        ++faults;
        for (char32_t c = block; c < block + 0x100; ++c) ExpectSameEncoding(cp, Utf16(c), nullptr, false);
        ADD_FAILURE() << "the run from U+" << std::hex << static_cast<unsigned>(block) << " is written otherwise";
      } else if (!SameWholeDecoding(cp, native.bytes)) {
        ++faults;
        std::vector<std::string> items;
        for (char32_t c = block; c < block + 0x100; ++c) {
          items.push_back(Feed(*NativeEncoder(cp, false, nullptr), Utf16(c), false).bytes);
        }
        ExpectSameBlock(cp, native.bytes, items);
      }
    }
  }
}

// Every lead byte before every byte, and every four-byte sequence of the
// shape, the unassigned ones included (after the BMP's, between the planes,
// after U+10FFFF).
TEST_F(ChineseCodecs, EveryGb18030Sequence) {
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    std::string block;
    std::vector<std::string> items;
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      items.push_back({static_cast<char>(lead), static_cast<char>(trail)});
      block += items.back();
    }
    ExpectSameBlock(kGb18030, block, items);
  }
  for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1) {
    for (unsigned b2 = 0x30; b2 <= 0x39; ++b2) {
      std::string block;
      std::vector<std::string> items;
      for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3) {
        for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
          items.push_back({static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)});
          block += items.back();
        }
      }
      ExpectSameBlock(kGb18030, block, items);
    }
  }
}

// Every byte pair in GB mode, each between its escapes.
TEST_F(ChineseCodecs, EveryHzPair) {
  for (unsigned lead = 0; lead <= 0xFF; ++lead) {
    if (lead == '~') continue;
    std::string block;
    std::vector<std::string> items;
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      items.push_back(std::string("~{") + static_cast<char>(lead) + static_cast<char>(trail) + "~}\n");
      block += items.back();
    }
    ExpectSameBlock(kHz, block, items);
  }
}

TEST_F(ChineseCodecs, MalformedInput) {
  struct Case {
    UINT cp;
    std::string_view bytes;
    std::u16string_view lenient;  // what both read, for the reader of this table
    const char* why;
  };
  constexpr Case kCases[] = {
      {kGb18030, "a\x81", u"a\uFFFD", "a lead byte cut short by the end"},
      {kGb18030, "\x81\x30\x81", u"\uFFFD", "a four-byte sequence cut short: one U+FFFD"},
      {kGb18030, "\x81\x20", u"\uFFFD ", "an ASCII byte after a lead is read again"},
      {kGb18030, "\x81\x7F\x81\xFF", u"\uFFFD\x7F\uFFFD", "DEL is read again, FF is not"},
      {kGb18030, "\x80\xFF", u"\uFFFD\uFFFD", "80 and FF alone"},
      {kGb18030, "\x81\x30\x20", u"\uFFFD0 ", "a bad third byte: the lead alone is lost"},
      {kGb18030, "\x81\x30\x81\x81", u"\uFFFD0\u4E96", "a bad fourth byte: what follows the lead is read again"},
      {kGb18030, "\x81\x30\xFF\x30", u"\uFFFD0\uFFFD0", "FF in third place"},
      {kGb18030, "\x84\x31\xA4\x39\x84\x31\xA5\x30", u"\uFFFF\uFFFD", "U+FFFF, then the first pointer after the BMP's"},
      {kGb18030, "\x85\x30\x81\x30\x8F\x39\xFE\x39", u"\uFFFD\uFFFD", "between the BMP and U+10000"},
      {kGb18030, "\xE3\x32\x9A\x35\xE3\x32\x9A\x36", u"\U0010FFFF\uFFFD", "U+10FFFF, then past it"},
      {kGb18030, "\xFE\x39\xFE\x39\x90\x30\x81\x30", u"\uFFFD\U00010000", "the last sequence of the shape; U+10000"},
      {kHz, "a~{", u"a", "an open GB mode at the end is no fault"},
      {kHz, "~{\x30\x21\x30", u"\u554A\uFFFD", "a pair cut short by the end"},
      {kHz, "a~", u"a\uFFFD", "an escape cut short by the end"},
      {kHz, "~x~\r~\x80", u"\uFFFDx\uFFFD\r\uFFFD", "bad escapes in ASCII mode: a byte above 7F goes with the tilde"},
      {kHz, "~{~x0~\r\n", u"\uFFFD\uE243\uFFFD", "bad escapes in GB mode: a byte that can begin a pair is read again"},
      {kHz, "~{~}a~}~}b", u"\uFFFDa\uFFFDb", "two escapes in a row leave an empty stretch"},
      {kHz, "~{~\n~}a", u"\uFFFDa", "a line join is nothing between two escapes"},
      {kHz, "~{\x21\x7F\n\x30\x21", u"\uFFFD\uFFFD\u554A", "DEL is no trail byte, nor a line break a lead byte"},
      // A bad lead byte: a byte that can begin a pair is read again; the end
      // check, which counts GB mode's bytes in twos, then finds one cut short.
      {kHz, "~{\x80\x30\x21", u"\uFFFD\u554A\uFFFD", "a bad lead byte, and the end check"},
      {kHz, "~{\r\n\x30\x21\r", u"\uFFFD\u554A", "a CR the text ends with is lost; CR LF is one bad pair"},
      {kHz, "a\x80~~b~\nc", u"a\uFFFD~bc", "a byte above 7F in ASCII mode; a tilde; a line join"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::u16string lenient;
    EXPECT_TRUE(Native(c.cp, false)->Feed(c.bytes, true, lenient));
    EXPECT_EQ(Hex(lenient), Hex(c.lenient));
    ExpectSameDecoding(c.cp, c.bytes);
  }
}

// Every string of up to four bytes made of one byte of each kind the
// converters tell apart (ASCII, digits, lead and trail bytes, 80, FF, the
// bytes of the pointers' limits; HZ's escapes, line ends, pair bytes), so
// that each fault meets each other and each end.
TEST_F(ChineseCodecs, EveryShortMix) {
  const std::pair<UINT, std::string_view> kinds[] = {
      {kGb18030, std::string_view("\x00\x30\x39\x40\x7F\x80\x81\x84\x85\x90\xE3\xFE\xFF\xA4\x31\x9A", 16)},
      {kHz, "~{}\n\r0!w x\x7F\x80\xA1"},
  };
  for (const auto& [cp, alphabet] : kinds) {
    std::vector<std::string> strings = {""};
    for (std::size_t length = 1; length <= 4; ++length) {
      std::vector<std::string> longer;
      for (const std::string& s : strings) {
        for (const char b : alphabet) longer.push_back(s + b);
      }
      for (const std::string& s : longer) ExpectSameDecoding(cp, s);
      strings = std::move(longer);
      if (HasFailure()) return;
    }
  }
}

TEST_F(ChineseCodecs, WellFormedTextInPieces) {
  ExpectSameDecoding(kGb18030, "a\xD6\xD0\x81\x30\x89\x38\x95\x32\x82\x36\xA2\xE3\xFE\x50\x84\x31\xA4\x39");
  ExpectSameDecoding(kHz, "a~{VP~}b~~c~{!+~\n!+~}\r\n");
}

// Unpaired surrogates, a surrogate pair across pieces, default characters
// of one and two bytes and the tilde (which HZ's end-of-text check reads as
// an escape), HZ's modes at line ends and at the end, and the code points
// HZ writes nothing for.
TEST_F(ChineseCodecs, EncodingEdges) {
  const std::u16string_view texts[] = {
      u"a\xD800" u"b",
      u"\xDC00\xD83C",
      u"\xD83C\xDF63\xD83C",
      u"\u4E2D\xD800",
      u"\u4E2D\n\u4E2D\r\n\u4E2D",
      u"~\u4E2D~a\u301C{}\u4E2D",
      u"~a\u301C",
      u"\u301Ca\u4E2D",
      u"\uFEFF\u4E2D\u200B\U000E0001a",
      u"\u20AC\u00DF\uE76C\uFFFF\U0010FFFF",
  };
  const LPCSTR defaults[] = {nullptr, "", "*", "\x81\x40", "~", "~}"};
  for (const UINT cp : {kGb18030, kHz}) {
    for (const std::u16string_view text : texts) {
      for (const LPCSTR defaultChar : defaults) ExpectSameEncoding(cp, text, defaultChar);
    }
  }
}

TEST(Gb18030Generator, CommittedTableIsCurrent) {
  const std::string bestFit = std::string(QUORNEL_DATA_DIR) + "/windows-bestfit/bestfit936.txt";
  if (!std::filesystem::exists(bestFit)) GTEST_SKIP() << "no " << bestFit;
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  if (std::string_view(gb18030::kIcuVersion) != U_ICU_VERSION) {
    GTEST_SKIP() << "the table is ICU " << gb18030::kIcuVersion << "'s, and this ICU " << U_ICU_VERSION;
  }
  const std::string command = std::string("python3 ") + QUORNEL_SOURCE_DIR +
                              "/tables/gb18030/gen_gb18030_tables.py --check --bestfit " + bestFit;
  const int status = std::system(command.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "the generator finds no ICU to ask";
  EXPECT_EQ(status, 0) << command;
}

}  // namespace
}  // namespace quornel::platform
