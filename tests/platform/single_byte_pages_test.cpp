// The single-byte code pages without a vendor best-fit file (the OEM pages,
// KOI8, ISO-8859 and US-ASCII), whose tables are Windows' own as observed:
// held against Python's codecs, made from Microsoft's and Unicode's published
// tables, wherever the two agree (every byte through MultiByteToWideChar and
// every UTF-16 unit through WideCharToMultiByte), with the bytes where they
// do not listed; and the best fit Windows has for these pages, which no
// published table gives.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "common/under_wine.h"
#include "platform/winapi.h"

namespace qp = quornel::platform;

namespace {

constexpr int kUndefined = -1;
using ByteTable = std::array<int, 256>;  // the unit each byte decodes to, or kUndefined

// Each Windows code page and the Python codec that holds its table. 21866 is
// KOI8-U on Windows.
const std::map<unsigned, const char*> kPages = {
    {437, "cp437"},          {850, "cp850"},          {852, "cp852"},          {866, "cp866"},
    {20866, "koi8_r"},       {21866, "koi8_u"},       {20127, "ascii"},        {28591, "iso8859_1"},
    {28592, "iso8859_2"},    {28593, "iso8859_3"},    {28594, "iso8859_4"},    {28595, "iso8859_5"},
    {28596, "iso8859_6"},    {28597, "iso8859_7"},    {28598, "iso8859_8"},    {28599, "iso8859_9"},
    {28603, "iso8859_13"},   {28605, "iso8859_15"},
};

// Asks Python to decode each byte alone with each codec; one line per code
// page: the number, then 256 units in hex, "-" where the codec refuses.
std::map<unsigned, ByteTable> PythonTables() {
  std::string script = "pages = {";
  for (const auto& [cp, codec] : kPages) script += std::to_string(cp) + ": \"" + codec + "\", ";
  script +=
      "}\n"
      "for cp, codec in pages.items():\n"
      "    row = []\n"
      "    for b in range(256):\n"
      "        try:\n"
      "            s = bytes([b]).decode(codec)\n"
      "        except UnicodeDecodeError:\n"
      "            s = \"\"\n"
      "        row.append(\"%x\" % ord(s) if len(s) == 1 else \"-\")\n"
      "    print(cp, \" \".join(row))\n";
  std::map<unsigned, ByteTable> tables;
  FILE* python = popen(("python3 -c '" + script + "' 2>/dev/null").c_str(), "r");
  if (python == nullptr) return tables;
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, python)) > 0;) output.append(buffer, n);
  if (pclose(python) != 0) return {};
  std::istringstream lines(output);
  unsigned cp;
  while (lines >> cp) {
    ByteTable& table = tables[cp];
    for (int& unit : table) {
      std::string field;
      lines >> field;
      unit = field == "-" ? kUndefined : std::stoi(field, nullptr, 16);
    }
  }
  return tables;
}

const std::map<unsigned, ByteTable>& Python() {
  static const std::map<unsigned, ByteTable> tables = PythonTables();
  return tables;
}

// Where Windows' table and Python's codec part: byte -> what Windows reads
// (kUndefined: refused under MB_ERR_INVALID_CHARS). Python's codecs follow
// later editions of 28597 (ISO-8859-7:2003: ‘ ’ at A1 A2, € ₯ ͺ at A4 A5 AA,
// where the 1987 edition Windows has puts ʽ ʼ and nothing) and 28598 (¯ at
// AF and the direction marks at FD FE, for ‾ and nothing); Windows' 21866 is
// KOI8-RU at AE BE (ў Ў, Python's KOI8-U has ╝ ╬); and Windows' 20127 reads
// a byte with the high bit set as the byte without it, which Python refuses.
struct Disagreement {
  unsigned cp;
  unsigned byte;
  int windows;
};
constexpr Disagreement kDisagreements[] = {
    {28597, 0xA1, 0x02BD}, {28597, 0xA2, 0x02BC}, {28597, 0xA4, kUndefined}, {28597, 0xA5, kUndefined},
    {28597, 0xAA, kUndefined}, {28598, 0xAF, 0x203E}, {28598, 0xFD, kUndefined}, {28598, 0xFE, kUndefined},
    {21866, 0xAE, 0x045E}, {21866, 0xBE, 0x040E},
};

int Expected(unsigned cp, const ByteTable& table, unsigned b) {
  if (cp == 20127 && b >= 0x80) return static_cast<int>(b & 0x7F);
  for (const Disagreement& d : kDisagreements) {
    if (d.cp == cp && d.byte == b) return d.windows;
  }
  return table[b];
}

class SingleBytePage : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    if (Python().empty()) GTEST_SKIP() << "no python3 to read the codec tables from";
    ASSERT_EQ(Python().count(GetParam()), 1u);
    table_ = Python().at(GetParam());
  }
  ByteTable table_{};
};

TEST_P(SingleBytePage, EveryByteDecodesAsThePublishedTableWhereWindowsAgrees) {
  const unsigned cp = GetParam();
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const int expected = Expected(cp, table_, b);
    char16_t out[2] = {};
    qp::SetLastError(0);
    ASSERT_EQ(qp::MultiByteToWideChar(cp, 0, &byte, 1, out, 2), 1);
    // A byte the page leaves undefined reads as the default unit or, where
    // Windows parks it, a private use one; the strict flag refuses it.
    if (expected == kUndefined) {
      ASSERT_TRUE(out[0] == u'?' || (out[0] >= 0xE000 && out[0] <= 0xF8FF)) << std::hex << "byte " << b;
    } else {
      ASSERT_EQ(out[0], static_cast<char16_t>(expected)) << std::hex << "byte " << b;
    }
    // So does it refuse a byte that only reads as the default character: in
    // 20127, BF loses its high bit and reads '?', which it is not.
    const bool valid = expected != kUndefined && (expected != u'?' || b == 0x3F);
    const int strict = qp::MultiByteToWideChar(cp, qp::MB_ERR_INVALID_CHARS, &byte, 1, out, 2);
    ASSERT_EQ(strict, valid ? 1 : 0) << std::hex << "byte " << b;
    if (strict == 0) {
      EXPECT_EQ(qp::GetLastError(), qp::ERROR_NO_UNICODE_TRANSLATION);
    }
  }
}

// Without best fit, exactly the units the table maps encode, each to the
// (first) byte that decodes to it, and the private use units Windows parks
// undefined bytes at, which go back to their byte (as 932's A0 and U+F8F0
// do); with best fit, those keep their byte.
TEST_P(SingleBytePage, EveryMappedUnitAndNoOtherEncodesExactly) {
  const unsigned cp = GetParam();
  std::map<int, unsigned> byteOf;
  for (unsigned b = 0; b < 256; ++b) {
    int unit = Expected(cp, table_, b);
    if (unit == kUndefined) {
      const char byte = static_cast<char>(b);
      char16_t parked = 0;
      ASSERT_EQ(qp::MultiByteToWideChar(cp, 0, &byte, 1, &parked, 1), 1);
      if (parked >= 0xE000 && parked <= 0xF8FF) unit = parked;
    }
    if (unit != kUndefined) byteOf.emplace(unit, b);
  }
  for (unsigned v = 0; v <= 0xFFFF; ++v) {
    const char16_t u = static_cast<char16_t>(v);
    const auto it = byteOf.find(static_cast<int>(v));
    const bool mapped = it != byteOf.end();
    char out[2] = {};
    qp::BOOL used = -1;
    ASSERT_EQ(qp::WideCharToMultiByte(cp, qp::WC_NO_BEST_FIT_CHARS, &u, 1, out, 2, nullptr, &used), 1);
    ASSERT_EQ(static_cast<unsigned char>(out[0]), mapped ? it->second : 0x3Fu) << std::hex << "U+" << v;
    ASSERT_EQ(used, mapped ? qp::FALSE_ : qp::TRUE_) << std::hex << "U+" << v;
    if (mapped) {
      ASSERT_EQ(qp::WideCharToMultiByte(cp, 0, &u, 1, out, 2, nullptr, &used), 1);
      ASSERT_EQ(static_cast<unsigned char>(out[0]), it->second) << std::hex << "U+" << v;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPages, SingleBytePage, ::testing::Values(437, 850, 852, 866, 20866, 21866, 20127, 28591,
                                                                      28592, 28593, 28594, 28595, 28596, 28597, 28598,
                                                                      28599, 28603, 28605),
                         [](const auto& info) { return "cp" + std::to_string(info.param); });

// Best fit on these pages is Windows' own: look-alikes, and the OEM pages'
// glyph conventions (¤ on 0F, → on 1A), which no published table has.
TEST(SingleBytePages, BestFitIsWindows) {
  struct Row {
    const char* why;
    unsigned cp;
    char16_t unit;
    unsigned char byte;  // what the unit encodes to with best fit
    bool exact;          // a round trip (written without best fit too)
  };
  const Row rows[] = {
      {"437 E6 is the micro sign (IBM: Greek mu)", 437, u'\u00B5', 0xE6, true},
      {"852 AA is the not sign (IBM: unmapped)", 852, u'\u00AC', 0xAA, true},
      {"Greek mu best-fits to the micro sign, as in 1252", 437, u'\u03BC', 0xE6, false},
      {"437 writes the currency sign on 0F, its glyph there", 437, u'\u00A4', 0x0F, false},
      {"437 writes the arrow on 1A, its glyph there", 437, u'\u2192', 0x1A, false},
      {"437 drops the macron: A", 437, u'\u0100', 'A', false},
      {"US-ASCII writes the yen sign as Y", 20127, u'\u00A5', 'Y', false},
      {"US-ASCII drops the accent of a grave", 20127, u'\u00E0', 'a', false},
      {"ISO-8859-1 writes the single guillemet as >", 28591, u'\u203A', '>', false},
      {"full-width tilde best-fits to ASCII", 28591, u'\uFF5E', 0x7E, false},
      {"ISO-8859-2 writes the cent sign as c", 28592, u'\u00A2', 'c', false},
      {"KOI8-R has no fit for the full-width tilde", 20866, u'\uFF5E', '?', false},
      {"nor ISO-8859-7 of 1987 for the euro sign", 28597, u'\u20AC', '?', false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    for (const qp::DWORD flags : {qp::DWORD{0}, qp::WC_NO_BEST_FIT_CHARS}) {
      char out = 0;
      qp::BOOL used = -1;
      EXPECT_EQ(qp::WideCharToMultiByte(row.cp, flags, &row.unit, 1, &out, 1, nullptr, &used), 1);
      const bool fits = row.byte != '?' && (row.exact || flags == 0);
      EXPECT_EQ(static_cast<unsigned char>(out), fits ? row.byte : '?') << flags;
      EXPECT_EQ(used, fits ? qp::FALSE_ : qp::TRUE_) << flags;
    }
  }
}

}  // namespace
