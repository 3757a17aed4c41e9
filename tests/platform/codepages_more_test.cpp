// The code pages beyond the vendor tables: EUC-JP and ISO-2022-JP on the 932
// table, 20932 on JIS, UTF-7, HZ, GB18030 and the single-byte pages; their
// GetCPInfo answers and strict decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform_differences.h"
#include "common/under_wine.h"
#include "platform/support/conversion_calls.h"
#include "platform/winapi.h"

namespace qp = quornel::platform;

namespace {

using quornel::testing::Decode;
using quornel::testing::Encode;
using quornel::testing::Narrow;
using quornel::testing::Wide;

bool NoUsedFlag(qp::UINT cp) { return cp == 65000; }

// The characters a Japanese user meets whose mappings differ between code pages.
const std::u16string kLookAlikes = u"\u301C\uFF5E\u2212\uFF0D\u00A5";

TEST(MoreCodePages, ObservedRows) {
  quornel::testing::MissingCodePages missing;
  struct Row {
    qp::UINT cp;
    std::string a1c1;         // what A1 C1 decodes to, in UTF-16
    std::u16string decoded;
    std::string lookAlikes;   // what 〜 ～ − － ¥ encode to
  };
  const Row rows[] = {
      {20932, "\xA1\xC1", u"\u301C", "\xA1\xC1?\xA1\xDD??"},
      {20127, "\xA1\xC1", u"!A", "?~?-Y"},  // Windows best-fits ¥ to Y here
      {28591, "\xA1\xC1", u"\u00A1\u00C1", "?~?-\xA5"},
      {65000, "\xA1\xC1", u"\u00A1\u00C1", "+MBz/XiIS/w0ApQ-"},
      // Not observed (the reference implementation lacks them): Windows
      // reaches these through the 932 and 949 tables.
      {51932, "\xA1\xC1", u"\uFF5E", "?\xA1\xC1?\xA1\xDD\x5C"},
      {50220, "\x1B$B\x21\x41\x1B(B", u"\uFF5E", "?\x1B$B!A\x1B(B?\x1B$B!]\x1B(B\x5C"},
      {51949, "\xA1\xC1", u"\u2260", "?\xA2\xA6?\xA3\xAD\xA1\xCD"},
  };
  for (const Row& row : rows) {
    if (missing.Lacks(row.cp)) continue;
    SCOPED_TRACE(row.cp);
    const Wide d = Decode(row.cp, row.a1c1);
    EXPECT_EQ(d.error, 0u);
    EXPECT_EQ(d.units, row.decoded);
    const Narrow e = Encode(row.cp, kLookAlikes, 0, 1024, -2, nullptr, !NoUsedFlag(row.cp));
    EXPECT_EQ(e.error, 0u);
    EXPECT_EQ(e.bytes, row.lookAlikes);
  }
  QUORNEL_SKIP_IF_CODE_PAGES_MISSING(missing);
}

// Each decoded character encodes back, through the arithmetic, to what
// decodes to it again: every JIS X 0208 cell of 932 and the NEC rows (13
// and 89-92), through 51932 and each ISO-2022-JP page.
TEST(MoreCodePages, EveryJisCellOf932RoundTrips) {
  QUORNEL_REQUIRE_CODE_PAGE(51932);
  QUORNEL_REQUIRE_CODE_PAGE(50220);
  quornel::testing::MissingCodePages missing;
  std::u16string all;
  for (int lead = 0x81; lead <= 0xEF; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const Wide w = Decode(932, pair, qp::MB_ERR_INVALID_CHARS);
      if (w.r == 1) all += w.units;
    }
  }
  ASSERT_GT(all.size(), 7000u);  // 6879 JIS X 0208 characters, 83 NEC, 374 NEC-selected IBM
  for (const qp::UINT cp : {51932u, 50220u, 50221u, 50222u}) {
    if (missing.Lacks(cp)) continue;
    SCOPED_TRACE(cp);
    const Narrow e = Encode(cp, all, 0, 40000);
    ASSERT_GT(e.r, 0);
    EXPECT_EQ(e.used, qp::FALSE_);
    // Strictly: MultiByteToWideChar takes no flag on ISO-2022-JP.
    const Wide back = Decode(cp, e.bytes, cp == 51932 ? qp::MB_ERR_INVALID_CHARS : 0, 20000);
    EXPECT_EQ(back.error, 0u);
    EXPECT_TRUE(back.units == all);
  }
  // EUC is the JIS code with the high bits set: ① is NEC 87 40, row 13 cell 1.
  EXPECT_EQ(Encode(51932, u"\u2460\u7E8A").bytes, "\xAD\xA1\xF9\xA1");  // 7E8A on its NEC-selected twin ED 40
  EXPECT_EQ(Encode(50220, u"\u2460").bytes, "\x1B$B\x2D\x21\x1B(B");
  QUORNEL_SKIP_IF_CODE_PAGES_MISSING(missing);
}

// 20932 is a double-byte table: JIS X 0212 has the row's lead byte and a
// trail byte without the high bit, and a few cells follow the JIS mappings
// where IBM's tables (which it is built from) have the CP932 ones.
TEST(MoreCodePages, Jis20932) {
  struct Row {
    const char* why;
    std::string bytes;
    std::u16string units;
    bool roundTrips;  // the units encode back to these bytes
  };
  const Row rows[] = {
      {"JIS X 0212 30-21", "\xB0\x21", u"\u4E02", true},
      {"JIS X 0212 22-42, inverted !", "\xA2\x42", u"\u00A1", true},
      {"JIS X 0212 22-37 reads ~, which is written as ASCII", "\xA2\x37", u"~", false},
      {"JIS X 0208 21-3D", "\xA1\xBD", u"\u2015", true},
      {"JIS X 0208 21-71 is the cent sign, not its full-width form", "\xA1\xF1", u"\u00A2", true},
      {"JIS X 0208 22-4C", "\xA2\xCC", u"\u00AC", true},
      {"user-defined, JIS X 0208 plane", "\xF5\xA1", u"\uE000", true},
      {"user-defined, JIS X 0212 plane", "\xF5\x21", u"\uE3AC", true},
      {"last user-defined cell", "\xFE\x7E", u"\uE757", true},
      {"half-width katakana", "\x8E\xB1", u"\uFF71", true},
      {"C1 controls read as themselves", "\x80\x8F\x9F", u"\u0080\u008F\u009F", false},
      {"A0 and FF are parked as in 932", "\xA0\xFF", u"\uF8F0\uF8F3", false},
      {"8F is no lead byte", "\x8F\xA1\xA1", u"\u008F\u3000", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Decode(20932, row.bytes).units, row.units);
    if (row.roundTrips) {
      EXPECT_EQ(Encode(20932, row.units).bytes, row.bytes);
    }
  }
  // The IBM forms of those four cells are not in the table, nor a C1 control.
  EXPECT_EQ(Encode(20932, u"\u2014\uFFE0\uFFE1\uFFE2\u0080").bytes, "?????");
}

TEST(MoreCodePages, Iso2022JpEscapes) {
  QUORNEL_REQUIRE_CODE_PAGE(50220);
  struct Case {
    const char* why;
    qp::UINT cp;
    std::string bytes;
    std::u16string text;
    bool encodesBack;  // the encoder writes exactly these bytes for the text
    bool holds;        // the code page holds the text: decoding what it encodes gives it back
  };
  const Case cases[] = {
      {"kanji between ESC $ B and ESC ( B", 50220, "a\x1B$B\x30\x21\x1B(Bb", u"a\u4E9Cb", true, true},
      {"ESC $ @ is JIS C 6226, read as JIS X 0208", 50220, "\x1B$@\x30\x21\x1B(B", u"\u4E9C", false, true},
      {"ESC ( J JIS-Roman reads 5C and 7E as 932 does", 50220, "\x1B(J\x5C\x7E\x1B(B", u"\\~", false, true},
      {"50220 writes half-width katakana full-width", 50220, "\x1B$B\x25\x2B\x21\x2B\x1B(B", u"\u30AB\u309B", true, true},
      {"50221 writes them after ESC ( I", 50221, "\x1B(I\x36\x5E\x1B(B", u"\uFF76\uFF9E", true, true},
      {"50222 writes them between SO and SI", 50222, "x\x0E\x36\x5E\x0Fy", u"x\uFF76\uFF9Ey", true, true},
      {"SO from kanji returns to ASCII first", 50222, "\x1B$B\x30\x21\x1B(B\x0E\x31\x0F", u"\u4E9C\uFF71", true, true},
      {"every decoder reads ESC ( I", 50222, "\x1B(I\x31\x1B(B", u"\uFF71", false, true},
      {"every decoder reads SO and SI", 50220, "\x0E\x31\x0F", u"\uFF71", false, false},  // 50220 writes ア
      {"line breaks inside a kanji run", 50220, "\x1B$B\x30\x21\r\n\x30\x21\x1B(B", u"\u4E9C\r\n\u4E9C", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Decode(c.cp, c.bytes).units, c.text);
    if (c.encodesBack) {
      EXPECT_EQ(Encode(c.cp, c.text).bytes, c.bytes);
    }
    if (c.holds) {
      EXPECT_EQ(Decode(c.cp, Encode(c.cp, c.text).bytes).units, c.text);
    }
  }
}

TEST(MoreCodePages, Iso2022JpDefaultCharacters) {
  QUORNEL_REQUIRE_CODE_PAGE(50220);
  // A bad pair and a stray high byte give 932's default unit.
  EXPECT_EQ(Decode(50220, "\x1B$B\x30\x0A").units, u"\u30FB\n");
  EXPECT_EQ(Decode(50220, "\xB1").units, u"\u30FB");
  // An unknown escape stands for itself.
  EXPECT_EQ(Decode(50220, "\x1B$(D").units, u"\x1B$(D");
  // The caller's default character, given in 932 bytes, goes in its mode.
  const Narrow e = Encode(50220, u"\U0001F600", 0, 64, -2, "\x81\x45");
  EXPECT_EQ(e.bytes, "\x1B$B\x21\x26\x21\x26\x1B(B");
  EXPECT_EQ(e.used, qp::TRUE_);
  // The user-defined area lies beyond the 94 rows JIS can reach.
  const Narrow pua = Encode(50220, u"\uE000");
  EXPECT_EQ(pua.bytes, "?");
  EXPECT_EQ(pua.used, qp::TRUE_);
}

TEST(MoreCodePages, GetCPInfoRows) {
  quornel::testing::MissingCodePages missing;
  struct Row {
    qp::UINT cp;
    qp::UINT maxCharSize;
    std::vector<qp::BYTE> lead;
  };
  const Row rows[] = {
      {20932, 2, {0x8E, 0x8E, 0xA1, 0xFE}}, {51932, 2, {0x8E, 0x8E, 0xA1, 0xFE}},
      {51949, 2, {0x81, 0xFE}},             {50220, 5, {}},
      {50221, 5, {}},                       {50222, 5, {}},
      {52936, 4, {}},                       {54936, 4, {}},
      {65000, 5, {}},                       {65001, 4, {}},
      {437, 1, {}},                         {866, 1, {}},
      {28591, 1, {}},                       {28605, 1, {}},
      {20866, 1, {}},                       {21866, 1, {}},
      {20127, 1, {}},
  };
  for (const Row& row : rows) {
    if (missing.Lacks(row.cp)) continue;
    SCOPED_TRACE(row.cp);
    qp::CPINFO info{};
    ASSERT_EQ(qp::GetCPInfo(row.cp, &info), qp::TRUE_);
    EXPECT_EQ(info.MaxCharSize, row.maxCharSize);
    EXPECT_EQ(info.DefaultChar[0], 0x3F);
    EXPECT_EQ(info.DefaultChar[1], 0);
    std::vector<qp::BYTE> lead(row.lead);
    lead.resize(qp::MAX_LEADBYTES, 0);
    EXPECT_EQ(std::vector<qp::BYTE>(info.LeadByte, info.LeadByte + qp::MAX_LEADBYTES), lead);
  }
  qp::CPINFO info{};
  qp::SetLastError(0);
  EXPECT_EQ(qp::GetCPInfo(20000, &info), qp::FALSE_);
  EXPECT_EQ(qp::GetLastError(), qp::ERROR_INVALID_PARAMETER);
  QUORNEL_SKIP_IF_CODE_PAGES_MISSING(missing);
}

TEST(MoreCodePages, InvalidSequencesFailUnderMbErrInvalidChars) {
  quornel::testing::MissingCodePages missing;
  struct Case {
    qp::UINT cp;
    std::string bytes;
    std::u16string lenient;  // without the flag
  };
  const Case cases[] = {
      {51932, "a\xA1", u"a\u30FB"},                  // a lead byte at the end
      {51932, "\x8E\xE0", u"\u30FB"},                // 8E takes half-width katakana only
      {51932, "\x8F\xA1\xA1", u"\u30FB\u3000"},      // no JIS X 0212: 8F alone, then A1 A1
      {20932, "\xA1", u"\u30FB"},                    // lead byte at the end
      {51949, "\x81\x41", u"?"},                // a UHC pair outside EUC-KR
      {50220, "\x1B$B\x21\x7F\x1B(B", u"\u30FB\x7F"},  // DEL is no cell
      {50221, "\x1B(I\x60\x1B(B", u"\u30FB"},        // past the last katakana
      {50222, "\x1B$(D", u"\x1B$(D"},                // an escape we do not know
      {65000, "+AGE\xA1", u"a\u00A1"},               // a byte above 7F
      {65000, "+AGF-", u"a"},                        // leftover bits not zero
      {54936, "\x81\x30\x81", u"\uFFFD"},        // four-byte sequence cut short
      {52936, "~{\x21\x7F~}", u"\uFFFD"},            // DEL is no trail byte
      {52936, "~{\x30\x21\x30", u"\u554A\uFFFD"},     // a pair cut by the end
      {52936, "a~", u"a\uFFFD"},                    // an escape cut by the end
      {28596, "\xA1", u"\uF7C8"},                    // unassigned in ISO-8859-6: parked in the private use area
      {20127, "\xBF", u"?"},                         // loses its high bit and reads '?', which 3F is
  };
  for (const Case& c : cases) {
    if (missing.Lacks(c.cp)) continue;
    SCOPED_TRACE(testing::Message() << c.cp << " " << testing::PrintToString(c.bytes));
    // The strict call refuses the bytes, except on UTF-7 and ISO-2022-JP,
    // where it takes no flag at all.
    const bool takesNoFlags = c.cp == 65000 || (c.cp >= 50220 && c.cp <= 50222);
    const Wide strict = Decode(c.cp, c.bytes, qp::MB_ERR_INVALID_CHARS);
    EXPECT_EQ(strict.r, 0);
    EXPECT_EQ(strict.error, takesNoFlags ? qp::ERROR_INVALID_FLAGS : qp::ERROR_NO_UNICODE_TRANSLATION);
    const Wide lenient = Decode(c.cp, c.bytes);
    EXPECT_EQ(lenient.error, 0u);
    EXPECT_EQ(lenient.units, c.lenient);
  }
  QUORNEL_SKIP_IF_CODE_PAGES_MISSING(missing);
}

TEST(MoreCodePages, ArgumentsAndBuffers) {
  QUORNEL_REQUIRE_CODE_PAGE(50220);
  QUORNEL_REQUIRE_CODE_PAGE(54936);
  quornel::testing::MissingCodePages missing;
  // An unknown code page, even one with a neighbour we know.
  for (const qp::UINT cp : {12345u, 50223u, 28600u, 20933u}) {
    EXPECT_EQ(Decode(cp, "a").error, qp::ERROR_INVALID_PARAMETER) << cp;
    EXPECT_EQ(Encode(cp, u"a").error, qp::ERROR_INVALID_PARAMETER) << cp;
  }
  // The stateful and EUC pages take only MB_ERR_INVALID_CHARS; the
  // single-byte pages take what the vendor tables take.
  for (const qp::UINT cp : {50220u, 51932u, 52936u, 54936u, 65000u}) {
    if (missing.Lacks(cp)) continue;
    EXPECT_EQ(Decode(cp, "a", qp::MB_PRECOMPOSED).error, qp::ERROR_INVALID_FLAGS) << cp;
    EXPECT_EQ(Encode(cp, u"a", qp::WC_COMPOSITECHECK, 64, -2, nullptr, cp != 65000).error, qp::ERROR_INVALID_FLAGS) << cp;
  }
  EXPECT_EQ(Encode(50220, u"a", qp::WC_ERR_INVALID_CHARS).error, qp::ERROR_INVALID_FLAGS);
  EXPECT_EQ(Encode(54936, u"a\xD800", qp::WC_ERR_INVALID_CHARS).error, qp::ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(Decode(28591, "\xE9", qp::MB_COMPOSITE).units, u"e\u0301");
  EXPECT_EQ(Encode(28591, u"e\u0301", qp::WC_COMPOSITECHECK).bytes, "\xE9");
  EXPECT_EQ(Encode(65000, u"a", 0, 64, -2, "?", false).error, qp::ERROR_INVALID_PARAMETER);

  // Size query, length -1, short buffers, zero bytes, on a stateful page.
  const std::string jis = "\x1B$B\x30\x21\x1B(B";
  EXPECT_EQ(Decode(50220, jis, 0, 0).r, 1);
  EXPECT_EQ(Decode(50220, jis, 0, 64, -1).units, std::u16string(u"\u4E9C\0", 2));
  EXPECT_EQ(Decode(50220, "ab", 0, 1).error, qp::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Decode(50220, std::string("a\0b", 3)).units, std::u16string(u"a\0b", 3));
  EXPECT_EQ(Encode(50220, u"\u4E9C", 0, 0).r, 8);
  EXPECT_EQ(Encode(50220, u"\u4E9C", 0, 0, -1).r, 9);
  EXPECT_EQ(Encode(50220, u"\u4E9C", 0, 64, -1).bytes, jis + std::string(1, '\0'));
  const Narrow small = Encode(50220, u"\u4E9C", 0, 7);
  EXPECT_EQ(small.r, 0);
  EXPECT_EQ(small.error, qp::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Encode(65000, u"\u304B\u3099", 0, 3, -2, nullptr, false).error, qp::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Encode(65000, u"\u304B\u3099", 0, 1024, -2, nullptr, false).bytes, "+MEswmQ-");
  EXPECT_EQ(Encode(65000, std::u16string(u"a\0\u3042", 3), 0, 1024, -2, nullptr, false).bytes,
            std::string("a\0+MEI-", 7));  // the zero unit is written directly
  EXPECT_EQ(Decode(65000, "+MEswmQ-").units, u"\u304B\u3099");
  EXPECT_EQ(Decode(65000, "1+-1").units, u"1+1");
  // An unmappable unit gives the default character and sets the used flag.
  const Narrow hz = Encode(52936, u"a\u301C");
  EXPECT_EQ(hz.bytes, "a?");
  EXPECT_EQ(hz.used, qp::TRUE_);
  // HZ returns to ASCII at the end of the text.
  EXPECT_EQ(Encode(52936, u"a\uFF5E").bytes, "a~{!+~}");
  EXPECT_EQ(Encode(437, u"\u4E9C", 0, 64, -2, "*").bytes, "*");
  QUORNEL_SKIP_IF_CODE_PAGES_MISSING(missing);
}

}  // namespace
