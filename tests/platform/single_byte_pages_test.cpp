// The single-byte code pages the vendor best-fit files lack (the OEM pages,
// KOI8, ISO-8859 and US-ASCII), held against Python's codecs, which were made
// from Microsoft's and Unicode's published tables: every byte through
// MultiByteToWideChar and every UTF-16 unit through WideCharToMultiByte. Also
// checks that the committed decode tables are what their generator writes.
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

// US-ASCII: Windows strips the high bit of 80-FF (A1 C1 reads "!A"), where
// Python refuses those bytes.
int Expected(unsigned cp, const ByteTable& table, unsigned b) {
  return cp == 20127 && b >= 0x80 ? static_cast<int>(b & 0x7F) : table[b];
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

TEST_P(SingleBytePage, EveryByteDecodesAsMicrosoftsTable) {
  const unsigned cp = GetParam();
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const int expected = Expected(cp, table_, b);
    char16_t out[2] = {};
    qp::SetLastError(0);
    ASSERT_EQ(qp::MultiByteToWideChar(cp, 0, &byte, 1, out, 2), 1);
    // An unmapped byte gives the default unit, and the strict flag refuses it.
    ASSERT_EQ(out[0], expected == kUndefined ? u'?' : static_cast<char16_t>(expected)) << std::hex << "byte " << b;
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
// (first) byte that decodes to it; with best fit, those keep their byte.
TEST_P(SingleBytePage, EveryMappedUnitAndNoOtherEncodesExactly) {
  const unsigned cp = GetParam();
  std::map<int, unsigned> byteOf;
  for (unsigned b = 0; b < 256; ++b) {
    if (Expected(cp, table_, b) != kUndefined) byteOf.emplace(Expected(cp, table_, b), b);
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

// Where ICU's IBM tables, from which these pages were once read, part from
// Windows'; and best fit, which only ICU gives us for them.
TEST(SingleBytePages, IbmTablesDifferFromWindows) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8 encodes U+0663 (Arabic-Indic three) in 28596 as ? with the default-used flag; Windows' best-fit table gives 33 (the digit 3)");
  enum Kind { kExact, kBestFit, kNone };
  struct Row {
    const char* why;
    unsigned cp;
    char16_t unit;
    unsigned char byte;  // what the unit encodes to with best fit
    Kind kind;
  };
  const Row rows[] = {
      {"437 E6 is the micro sign (IBM: Greek mu)", 437, u'\u00B5', 0xE6, kExact},
      {"852 AA is the not sign (IBM: unmapped)", 852, u'\u00AC', 0xAA, kExact},
      {"Greek mu best-fits to the micro sign, as in 1252", 437, u'\u03BC', 0xE6, kBestFit},
      {"full-width tilde best-fits to ASCII", 28591, u'\uFF5E', 0x7E, kBestFit},
      {"Arabic-Indic digit best-fits to the ASCII digit, as in 1256", 28596, u'\u0663', 0x33, kBestFit},
      {"ibm-912 puts the cent sign on 8D, a control byte: no best fit", 28592, u'\u00A2', '?', kNone},
      {"IBM's glyph for 1A is no best fit either", 437, u'\u2192', '?', kNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.kind == kExact) {
      const char byte = static_cast<char>(row.byte);
      char16_t decoded = 0;
      EXPECT_EQ(qp::MultiByteToWideChar(row.cp, qp::MB_ERR_INVALID_CHARS, &byte, 1, &decoded, 1), 1);
      EXPECT_EQ(decoded, row.unit);
    }
    for (const qp::DWORD flags : {qp::DWORD{0}, qp::WC_NO_BEST_FIT_CHARS}) {
      char out = 0;
      qp::BOOL used = -1;
      EXPECT_EQ(qp::WideCharToMultiByte(row.cp, flags, &row.unit, 1, &out, 1, nullptr, &used), 1);
      const bool fits = row.kind == kExact || (row.kind == kBestFit && flags == 0);
      EXPECT_EQ(static_cast<unsigned char>(out), fits ? row.byte : '?') << flags;
      EXPECT_EQ(used, fits ? qp::FALSE_ : qp::TRUE_) << flags;
    }
  }
}

TEST(SingleBytePages, CommittedDecodeTablesAreCurrent) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = std::string("python3 ") + QUORNEL_SOURCE_DIR + "/tables/codepages/gen_python_codepages.py --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
