// TuEastAsianWidth and TuCombiningType: the rows that tell a right table from
// a near miss; then, when the Unicode 5.1.0 files are there, every code point
// against a reading of those files done here from scratch, the committed range
// lists and their size figures against the same reading, and the generator's
// staleness check.
#include "textunits/char_properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tables/unicode/char_property_tables.h"
#include "textunits/char_property_ordinals.h"

namespace {

// The Unicode 5.1.0 files are read from this directory. UnicodeFilesTest skips when either file is
// missing from it, and the generator check skips when the directory itself is absent.
const std::string kUcdDir = std::string(QUORNEL_DATA_DIR) + "/ucd-5.1.0";
// One past U+10FFFF. It sizes the per-code-point vectors and bounds ParseRange, so a range that
// reaches this value is rejected before it can index past the vectors.
constexpr std::uint32_t kCodePoints = 0x110000;

// The last code point, the tables' end and values past U+10FFFF: all default.
constexpr std::uint32_t kBeyond[] = {0xE01F0, 0xE0200, 0x10FFFF, 0x110000, 0x7FFFFFFF, 0x80000000,
                                     0xFFFFFFFF};

// One inclusive range, first through last, in which every code point must have `width`; `why` is
// printed when a code point does not.
struct WidthRow {
  std::uint32_t first;
  std::uint32_t last;
  TEastAsianWidth width;
  const char* why;
};

// Each row is walked code point by code point. ASSERT_EQ ends the test at the first mismatch, so a
// shifted range reports one line instead of thousands.
TEST(EastAsianWidth, TellingRows) {
  const WidthRow rows[] = {
      {0x0000, 0x001F, eawNeutral, "C0 controls"},
      {0x0020, 0x007E, eawNarrow, "printable ASCII, both ends"},
      {0x007F, 0x00A0, eawNeutral, "DEL, C1 controls and NBSP"},
      {0x00A1, 0x00A1, eawAmbiguous, "first Latin-1 symbol is A"},
      {0x00A2, 0x00A3, eawNarrow, "cent and pound: Na, unlike their neighbours"},
      {0x00A4, 0x00A4, eawAmbiguous, "currency sign"},
      {0x00A5, 0x00A6, eawNarrow, "yen sign: Na"},
      {0x00A7, 0x00A8, eawAmbiguous, "section sign, diaeresis"},
      {0x00AC, 0x00AC, eawNarrow, "not sign"},
      {0x00AF, 0x00AF, eawNarrow, "macron"},
      {0x0300, 0x036F, eawAmbiguous, "combining diacritics are A, not N"},
      {0x0391, 0x03A1, eawAmbiguous, "Greek capitals"},
      {0x0410, 0x044F, eawAmbiguous, "Cyrillic basic letters"},
      {0x1100, 0x1159, eawWide, "Hangul leading jamo"},
      {0x115A, 0x115E, eawNeutral, "unassigned between them: not joined into W"},
      {0x115F, 0x115F, eawWide, "choseong filler"},
      {0x20A9, 0x20A9, eawHalfwidth, "won sign, H outside the halfwidth block"},
      {0x20AC, 0x20AC, eawAmbiguous, "euro sign"},
      {0x2329, 0x232A, eawWide, "angle brackets, W outside CJK"},
      {0x27E6, 0x27ED, eawNarrow, "mathematical brackets"},
      {0x2985, 0x2986, eawNarrow, "white parentheses"},
      {0x3000, 0x3000, eawFullwidth, "ideographic space is F, not W"},
      {0x3001, 0x303E, eawWide, "CJK punctuation"},
      {0x3041, 0x3096, eawWide, "hiragana"},
      {0x3099, 0x30FF, eawWide, "sound marks and katakana"},
      {0x3105, 0x312D, eawWide, "bopomofo"},
      {0x31C0, 0x31E3, eawWide, "CJK strokes"},
      {0x3300, 0x4DB5, eawWide, "squared words through extension A"},
      {0x4DB6, 0x4DBF, eawNeutral, "unassigned after extension A stays N"},
      {0x4E00, 0x9FC3, eawWide, "unified ideographs, listed as one range"},
      {0x9FC4, 0x9FFF, eawNeutral, "unassigned ideograph slots stay N"},
      {0xAC00, 0xD7A3, eawWide, "Hangul syllables"},
      {0xD800, 0xDFFF, eawNeutral, "surrogates"},
      {0xE000, 0xF8FF, eawAmbiguous, "BMP private use keeps its A"},
      {0xFA2E, 0xFA2F, eawNeutral, "hole in the compatibility ideographs"},
      {0xFA6B, 0xFA6F, eawNeutral, "hole in the compatibility ideographs"},
      {0xFADA, 0xFAFF, eawNeutral, "after the compatibility ideographs"},
      {0xFE00, 0xFE0F, eawAmbiguous, "variation selectors"},
      {0xFF01, 0xFF60, eawFullwidth, "fullwidth forms"},
      {0xFF61, 0xFFBE, eawHalfwidth, "halfwidth katakana and Hangul"},
      {0xFFE0, 0xFFE6, eawFullwidth, "fullwidth signs"},
      {0xFFE8, 0xFFEE, eawHalfwidth, "halfwidth symbols"},
      {0xFFFD, 0xFFFD, eawAmbiguous, "replacement character"},
      {0xFFFE, 0xFFFF, eawNeutral, "noncharacters"},
      {0x20000, 0x2FFFD, eawWide, "plane 2 whole, reserved included"},
      {0x2FFFE, 0x2FFFF, eawNeutral, "plane 2 noncharacters"},
      {0x30000, 0x3FFFD, eawWide, "plane 3 whole"},
      {0x3FFFE, 0x3FFFF, eawNeutral, "plane 3 noncharacters"},
      {0xE0100, 0xE01EF, eawAmbiguous, "supplementary variation selectors, the last listed"},
      {0xF0000, 0xFFFFD, eawNeutral, "plane 15 private use: A in the file, N here"},
      {0x100000, 0x10FFFD, eawNeutral, "plane 16 private use: A in the file, N here"},
  };
  for (const auto& row : rows) {
    for (std::uint32_t cp = row.first; cp <= row.last; ++cp) {
      // The unary plus turns the enum into an integer, so gtest prints a number rather than raw
      // bytes.
      ASSERT_EQ(+TuEastAsianWidth(cp), +row.width) << std::hex << "U+" << cp << ": " << row.why;
    }
  }
  // Values past the listed ranges and past U+10FFFF, up to 0xFFFFFFFF, must fall to the default
  // class rather than read beyond a table.
  for (const std::uint32_t value : kBeyond) {
    EXPECT_EQ(+TuEastAsianWidth(value), +eawNeutral) << std::hex << value;
  }
}

// Same layout as WidthRow, checked against TuCombiningType.
struct CombiningRow {
  std::uint32_t first;
  std::uint32_t last;
  TCombiningType type;
  const char* why;
};

// U+0CBF and U+0CC6 are Mn in UnicodeData.txt but are expected as base here. ReadCategories
// applies the same two exceptions, so the file comparison agrees with these rows.
TEST(CombiningType, TellingRows) {
  const CombiningRow rows[] = {
      {0x0000, 0x0000, ctBase, "U+0000"},
      {0x0300, 0x036F, ctCombining, "combining diacritics"},
      {0x0483, 0x0489, ctCombining, "Cyrillic marks, U+0488..U+0489 enclosing (Me)"},
      {0x06DE, 0x06DE, ctCombining, "Me in 5.1.0, So later"},
      {0x0900, 0x0900, ctBase, "unassigned in 5.1.0"},
      {0x0901, 0x0903, ctCombining, "Devanagari signs, Mc among them"},
      {0x093C, 0x093C, ctCombining, "nukta"},
      {0x093E, 0x094D, ctCombining, "Devanagari vowel signs"},
      {0x0CBC, 0x0CBC, ctCombining, "Kannada nukta"},
      {0x0CBE, 0x0CBE, ctCombining, "Kannada vowel sign AA"},
      {0x0CBF, 0x0CBF, ctBase, "Kannada vowel sign I: Mn, but a base here"},
      {0x0CC0, 0x0CC4, ctCombining, "the signs beside it stay combining"},
      {0x0CC6, 0x0CC6, ctBase, "Kannada vowel sign E: Mn, but a base here"},
      {0x0CC7, 0x0CC8, ctCombining, "its decomposing neighbours stay combining"},
      {0x0CCA, 0x0CCD, ctCombining, "Kannada signs up to the virama"},
      {0x1160, 0x11FF, ctBase, "Hangul medial and final jamo are Lo"},
      {0x17B4, 0x17B5, ctBase, "Cf in 5.1.0, Mn later"},
      {0x1885, 0x1886, ctBase, "Lo in 5.1.0, Mn later"},
      {0x19B0, 0x19C0, ctCombining, "Mc in 5.1.0, Lo later"},
      {0x19C8, 0x19C9, ctCombining, "Mc in 5.1.0, Lo later"},
      {0x1DC0, 0x1DE6, ctCombining, "diacritics supplement"},
      {0x1DFE, 0x1DFF, ctCombining, "diacritics supplement, last two"},
      {0x200C, 0x200D, ctBase, "joiners are Cf"},
      {0x20D0, 0x20F0, ctCombining, "marks for symbols"},
      {0x302A, 0x302F, ctCombining, "ideographic tone marks"},
      {0x3099, 0x309A, ctCombining, "combining kana voiced sound marks"},
      {0x309B, 0x309C, ctBase, "spacing kana voiced sound marks (Sk)"},
      {0xA66F, 0xA672, ctCombining, "Cyrillic extended-B marks"},
      {0xA67C, 0xA67D, ctCombining, "Cyrillic kavyka and payerok"},
      {0xFE00, 0xFE0F, ctCombining, "variation selectors"},
      {0xFE20, 0xFE26, ctCombining, "half marks"},
      {0xFF9E, 0xFF9F, ctBase, "halfwidth sound marks are Lm"},
      {0x101FD, 0x101FD, ctCombining, "Phaistos disc mark, supplementary"},
      {0x1D165, 0x1D169, ctCombining, "musical stems, Mc and Mn"},
      {0x1D242, 0x1D244, ctCombining, "Greek musical marks"},
      {0xE0100, 0xE01EF, ctCombining, "supplementary variation selectors, the last listed"},
  };
  for (const auto& row : rows) {
    for (std::uint32_t cp = row.first; cp <= row.last; ++cp) {
      ASSERT_EQ(+TuCombiningType(cp), +row.type) << std::hex << "U+" << cp << ": " << row.why;
    }
  }
  // Beyond the code space the type must be ctBase, the same default that UnicodeFiles starts from.
  for (const std::uint32_t value : kBeyond) {
    EXPECT_EQ(+TuCombiningType(value), +ctBase) << std::hex << value;
  }
}

// --- The Unicode 5.1.0 files, read here without the generator ---------------

// "XXXX" or "XXXX..YYYY" into [first, last]; false if malformed.
bool ParseRange(const std::string& field, std::uint32_t& first, std::uint32_t& last) {
  // With no ".." present, find returns npos and substr(0, npos) is the whole field, so "0041"
  // gives first = last = 0x41. "0300..036F" splits at 4, giving 0x300 and 0x36F.
  const auto dots = field.find("..");
  try {
    first = static_cast<std::uint32_t>(std::stoul(field.substr(0, dots), nullptr, 16));
    last = dots == std::string::npos
               ? first
               : static_cast<std::uint32_t>(std::stoul(field.substr(dots + 2), nullptr, 16));
  } catch (const std::exception&) {
    // stoul throws on a field with no hex digits or on one too large for unsigned long. Either
    // case counts as malformed.
    return false;
  }
  // Reversed ranges and ranges reaching kCodePoints are refused, which guards the vector writes in
  // both readers.
  return first <= last && last < kCodePoints;
}

// Leading spaces and tabs are dropped, and a trailing carriage return as well, so CRLF files trim
// the same way. A blank string gives an empty one, e.g. "  W \r" gives "W".
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, sep)) fields.push_back(field);
  // getline yields no field after a final separator, so this adds it. "a;b;" then gives three
  // fields, and a line whose last field is empty still has the full count ReadCategories requires.
  // An empty line gives no fields at all.
  if (!line.empty() && line.back() == sep) fields.emplace_back();
  return fields;
}

// Every slot starts at the default (Neutral, base), so code points that no line lists keep the
// value the lookups give outside their tables. An empty `error` means every line read cleanly;
// otherwise it holds the first bad line.
struct UnicodeFiles {
  std::vector<TEastAsianWidth> width = std::vector<TEastAsianWidth>(kCodePoints, eawNeutral);
  std::vector<TCombiningType> combining = std::vector<TCombiningType>(kCodePoints, ctBase);
  std::string error;
};

// Each line, once the text from '#' onward is cut off and it is trimmed, must be "range;class".
// Later lines overwrite earlier ones. Reading stops at the first bad line, leaving the vector
// partly filled and the error set.
void ReadWidths(UnicodeFiles& files) {
  const std::map<std::string, TEastAsianWidth> classes = {
      {"N", eawNeutral}, {"F", eawFullwidth}, {"H", eawHalfwidth},
      {"W", eawWide},    {"Na", eawNarrow},   {"A", eawAmbiguous}};
  std::ifstream in(kUcdDir + "/EastAsianWidth.txt");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto fields = Split(line, ';');
    std::uint32_t first = 0, last = 0;
    // Checking the field count first keeps fields[1] from being read on a one-field line. A wrong
    // count sends the line to the error branch, just like an unknown class.
    const auto cls = fields.size() == 2 ? classes.find(Trim(fields[1])) : classes.end();
    if (cls == classes.end() || !ParseRange(Trim(fields[0]), first, last)) {
      files.error = "EastAsianWidth.txt:" + std::to_string(number) + ": " + line;
      return;
    }
    for (std::uint32_t cp = first; cp <= last; ++cp) files.width[cp] = cls->second;
  }
  // The private-use planes 15 and 16 are listed as A but are not in the table.
  for (std::uint32_t cp = 0xF0000; cp <= 0xFFFFD; ++cp) files.width[cp] = eawNeutral;
  for (std::uint32_t cp = 0x100000; cp <= 0x10FFFD; ++cp) files.width[cp] = eawNeutral;
}

// Field 0 is one code point and field 2 is its general category. Mn, Mc and Me are combining.
// Large blocks appear as a "<..., First>" line followed by a "<..., Last>" line, and the pair
// covers the whole span between them.
void ReadCategories(UnicodeFiles& files) {
  std::ifstream in(kUcdDir + "/UnicodeData.txt");
  std::string line;
  // Starting past every code point means a Last line with no First before it gives first > cp, so
  // its loop marks nothing.
  std::uint32_t rangeFirst = kCodePoints;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto fields = Split(line, ';');
    std::uint32_t cp = 0, unused = 0;
    if (fields.size() != 15 || !ParseRange(fields[0], cp, unused)) {
      files.error = "UnicodeData.txt:" + std::to_string(number) + ": " + line;
      return;
    }
    const std::string& name = fields[1];
    if (name.ends_with(", First>")) {
      rangeFirst = cp;
      continue;
    }
    // For a Last line at U+9FC3 after a First line at U+4E00, the span is 4E00..9FC3 and takes the
    // Last line's category. Any other line covers only its own code point.
    const std::uint32_t first = name.ends_with(", Last>") ? rangeFirst : cp;
    const std::string& gc = fields[2];
    if (gc == "Mn" || gc == "Mc" || gc == "Me") {
      for (std::uint32_t c = first; c <= cp; ++c) files.combining[c] = ctCombining;
    }
  }
  // These are the two Kannada vowel signs the lookups treat as base, as the TellingRows case
  // shows.
  files.combining[0x0CBF] = ctBase;
  files.combining[0x0CC6] = ctBase;
}

// Read once for the suite: the two files take a moment and every test uses them.
class UnicodeFilesTest : public ::testing::Test {
 protected:
  // When a file is missing, files_ stays null and SetUp skips every test of the suite. Categories
  // are read only after the widths succeeded, so `error` names the first file that failed.
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kUcdDir + "/EastAsianWidth.txt") ||
        !std::filesystem::exists(kUcdDir + "/UnicodeData.txt")) {
      return;
    }
    files_ = new UnicodeFiles;
    ReadWidths(*files_);
    if (files_->error.empty()) ReadCategories(*files_);
  }
  static void TearDownTestSuite() {
    // Resetting to null leaves the suite in the skip state if it is set up again.
    delete files_;
    files_ = nullptr;
  }
  void SetUp() override {
    // Missing files skip the test, but files that are present and unreadable fail it.
    if (files_ == nullptr) GTEST_SKIP() << "no Unicode 5.1.0 files in " << kUcdDir;
    ASSERT_TRUE(files_->error.empty()) << "cannot read " << files_->error;
  }

  // Runs of one value other than `none`, as (first, last, value).
  template <typename T>
  static std::vector<std::tuple<std::uint32_t, std::uint32_t, T>> Runs(const std::vector<T>& v,
                                                                       T none) {
    // Adjacent code points with the same value merge into one run. A change of value, or a `none`
    // gap, starts a new run. For example, combining marks at 0x300..0x36F become the single tuple
    // (0x300, 0x36F, ctCombining).
    std::vector<std::tuple<std::uint32_t, std::uint32_t, T>> runs;
    for (std::uint32_t cp = 0; cp < v.size(); ++cp) {
      if (v[cp] == none) continue;
      if (!runs.empty() && std::get<1>(runs.back()) + 1 == cp && std::get<2>(runs.back()) == v[cp]) {
        std::get<1>(runs.back()) = cp;
      } else {
        runs.emplace_back(cp, cp, v[cp]);
      }
    }
    return runs;
  }

  // Owned by the suite: created in SetUpTestSuite, freed in TearDownTestSuite, and shared
  // read-only by every test.
  static UnicodeFiles* files_;
};

UnicodeFiles* UnicodeFilesTest::files_ = nullptr;

TEST_F(UnicodeFilesTest, EveryCodePointHasTheClassesOfTheFiles) {
  int failures = 0;
  // The loop ends after ten failures in all. A code point wrong in both width and type counts
  // twice.
  for (std::uint32_t cp = 0; cp < kCodePoints && failures < 10; ++cp) {
    if (TuEastAsianWidth(cp) != files_->width[cp]) {
      ++failures;
      ADD_FAILURE() << std::hex << "width of U+" << cp << ": " << +TuEastAsianWidth(cp)
                    << ", expected " << +files_->width[cp];
    }
    if (TuCombiningType(cp) != files_->combining[cp]) {
      ++failures;
      ADD_FAILURE() << std::hex << "combining type of U+" << cp << ": " << +TuCombiningType(cp)
                    << ", expected " << +files_->combining[cp];
    }
  }
}

TEST_F(UnicodeFilesTest, SizeFiguresAndCommittedRangeLists) {
  using textunits::tables::kCombiningRanges;
  using textunits::tables::kWidthRanges;

  const auto widthRuns = Runs(files_->width, eawNeutral);
  // These counts fix the size of the data read. If either file changes, these figures and the
  // committed lists will no longer match it.
  EXPECT_EQ(widthRuns.size(), 205u);
  std::map<TEastAsianWidth, std::uint32_t> perClass;
  // Neutral is absent from the map because Runs skips it, so only the five listed classes are
  // totalled.
  for (const auto& [first, last, width] : widthRuns) perClass[width] += last - first + 1;
  const std::map<TEastAsianWidth, std::uint32_t> expected = {
      {eawNarrow, 111}, {eawAmbiguous, 7463}, {eawWide, 172919},
      {eawHalfwidth, 123}, {eawFullwidth, 104}};
  EXPECT_EQ(perClass, expected);

  const auto combiningRuns = Runs(files_->combining, ctBase);
  EXPECT_EQ(combiningRuns.size(), 162u);
  std::uint32_t combining = 0;
  for (const auto& [first, last, type] : combiningRuns) combining += last - first + 1;
  EXPECT_EQ(combining, 1279u);

  // The lists the generator committed beside the lookups are these runs.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, TEastAsianWidth>> committedWidth;
  for (const auto& r : kWidthRanges) {
    committedWidth.emplace_back(r.first, r.last, textunits::detail::ToEastAsianWidth(r.width));
  }
  // The tuples are compared in order. The committed list must therefore be ascending, with
  // adjacent equal ranges merged exactly as Runs produces them.
  EXPECT_EQ(committedWidth, widthRuns);
  std::vector<std::tuple<std::uint32_t, std::uint32_t, TCombiningType>> committedCombining;
  // The combining list carries no type of its own; every entry stands for ctCombining.
  for (const auto& r : kCombiningRanges) committedCombining.emplace_back(r.first, r.last, ctCombining);
  EXPECT_EQ(committedCombining, combiningRuns);
}

// The generator's check mode must exit with status zero. The test is skipped when the data
// directory or python3 is unavailable, and the probe command relies on a POSIX shell redirect.
TEST(CharPropertyGenerator, CommittedTablesAreCurrent) {
  if (!std::filesystem::is_directory(kUcdDir)) GTEST_SKIP() << "no " << kUcdDir;
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = std::string("python3 ") + QUORNEL_SOURCE_DIR +
                              "/tables/unicode/gen_unicode_tables.py --check --data-dir " + kUcdDir;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
