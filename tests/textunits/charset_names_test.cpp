// Charset names from the MIME database, through the library's public header,
// on small databases written here and on the one the project ships.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "common/files.h"
#include "platform/testing.h"
#include "textunits/TextUnits.h"

namespace fs = std::filesystem;
namespace seam = quornel::platform::testing;

namespace {

// Names of several letter cases, so that a sort or a search that minds case
// misses some of them.
const char kDatabase[] = R"(REGEDIT4

[HKEY_CLASSES_ROOT\MIME\Database\Charset\_autodetect]
"InternetEncoding"=dword:0000c6f4

[HKEY_CLASSES_ROOT\MIME\Database\Charset\Big5]
"InternetEncoding"=dword:000003b6

[HKEY_CLASSES_ROOT\MIME\Database\Charset\Shift_JIS]
"InternetEncoding"=dword:000003a4

[HKEY_CLASSES_ROOT\MIME\Database\Charset\ascii]
"AliasForCharset"="us-ascii"

[HKEY_CLASSES_ROOT\MIME\Database\Charset\us-ascii]
"InternetEncoding"=dword:00004e9f

[HKEY_CLASSES_ROOT\MIME\Database\Charset\x-sjis]
"AliasForCharset"="Shift_JIS"

[HKEY_CLASSES_ROOT\MIME\Database\Charset\Csx-Sjis]
"AliasForCharset"="x-sjis"

[HKEY_CLASSES_ROOT\MIME\Database\Charset\both]
"AliasForCharset"="Shift_JIS"
"InternetEncoding"=dword:00004e9f

[HKEY_CLASSES_ROOT\MIME\Database\Charset\dangling]
"AliasForCharset"="nowhere"

[HKEY_CLASSES_ROOT\MIME\Database\Charset\emptyalias]
"AliasForCharset"=""

[HKEY_CLASSES_ROOT\MIME\Database\Charset\novalues]
"Description"="neither value"

[HKEY_CLASSES_ROOT\MIME\Database\Charset\wide]
"InternetEncoding"=dword:0001fde9

[HKEY_CLASSES_ROOT\MIME\Database\Charset\badencoding]
"InternetEncoding"="932"

[HKEY_CLASSES_ROOT\MIME\Database\Charset\badalias]
"AliasForCharset"=dword:00000001

[HKEY_CLASSES_ROOT\MIME\Database\Charset\tobad]
"AliasForCharset"="badencoding"

[HKEY_CLASSES_ROOT\MIME\Database\Codepage\932]
"WebCharset"="shift_jis"

[HKEY_CLASSES_ROOT\MIME\Database\Codepage\1252]
"BodyCharset"="iso-8859-1"

[HKEY_CLASSES_ROOT\MIME\Database\Codepage\20127]
"WebCharset"=""

[HKEY_CLASSES_ROOT\MIME\Database\Codepage\50220]
"WebCharset"=dword:0000c42c
)";

// The fixture gives each test its own copy of kDatabase in the temp directory and, after each
// test, checks that no registry key is left open. The random number in the file name keeps runs
// side by side from writing the same file.
class CharsetNames : public ::testing::Test {
 protected:
  // setenv overwrites any earlier value because its third argument is 1. ReloadRegistry is called
  // after it so that lookups read the newly named file; tests call Use again to switch databases
  // partway through.
  void Use(const std::string& path) {
    ::setenv("QUORNEL_MIME_DATABASE", path.c_str(), 1);
    seam::ReloadRegistry();
  }
  // The database is written before Use, so the reload finds the file in place; a name looks like
  // quornel_charsets_12345.reg.
  void SetUp() override {
    path_ = fs::temp_directory_path() /
            ("quornel_charsets_" + std::to_string(std::random_device{}()) + ".reg");
    quornel::testing::WriteFile(path_, kDatabase);
    Use(path_.string());
  }
  // TearDown removes only path_, so a test that writes a further file has to remove that file
  // itself.
  void TearDown() override {
    EXPECT_EQ(seam::OpenRegistryKeyCount(), 0) << "every key is closed, errors or not";
    fs::remove(path_);
  }

  fs::path path_;
};

// The charset name is the WebCharset string stored under Codepage\<n>. The 1252 key holds only
// BodyCharset, so it gives the same empty name as a code page with no key at all.
TEST_F(CharsetNames, CodePageToCharset) {
  struct Case {
    std::uint16_t codePage;
    const char16_t* name;
    const char* why;
  } const cases[] = {
      {932, u"shift_jis", "the WebCharset as stored"},
      {1252, u"", "a key without WebCharset, whatever else it holds"},
      {20127, u"", "an empty WebCharset"},
      {0, u"", "no key"},
      {65535, u"", "no key"},
  };
  for (const Case& c : cases) EXPECT_EQ(TuCodePageToCharset(c.codePage), c.name) << c.why;
}

// Lookup by name ignores letter case and follows at most one alias. x-SJIS finds x-sjis, whose
// alias Shift_JIS holds 0x3a4, which is 932. Csx-Sjis reaches x-sjis, which has no
// InternetEncoding of its own, so it gets 0. A name's own InternetEncoding wins over its alias,
// and the value is cut to 16 bits, so 0x1FDE9 becomes 0xFDE9.
TEST_F(CharsetNames, CharsetToCodepage) {
  struct Case {
    const char16_t* name;
    std::uint16_t codePage;
    const char* why;
  } const cases[] = {
      {u"Shift_JIS", 932, "as stored"},
      {u"SHIFT_JIS", 932, "another letter case"},
      {u"big5", 950, "another letter case"},
      {u"_AUTODETECT", 50932, "a name before the letters"},
      {u"ASCII", 20127, "through its alias"},
      {u"x-SJIS", 932, "an alias to a name stored in another case"},
      {u"csx-sjis", 0, "an alias of an alias: one hop only"},
      {u"both", 20127, "its own InternetEncoding; the alias is not read"},
      {u"dangling", 0, "an alias to no key"},
      {u"emptyalias", 0, "an empty alias"},
      {u"novalues", 0, "neither value"},
      {u"wide", 0xFDE9, "the low 16 bits of 0x1FDE9"},
      {u"unknown", 0, "not in the list"},
      {u"shift_jis ", 0, "no trimming"},
      {u"", 0, "an empty name"},
  };
  for (const Case& c : cases) EXPECT_EQ(TuCharsetToCodepage(c.name), c.codePage) << c.why;
}

// The error passes to the caller, who catches it by its type; the keys
// the routine had open are closed on the way (TearDown counts them).
TEST_F(CharsetNames, WrongTypesRaiseTheRegistryError) {
  // Each call meets a value of the wrong registry type. Code page 50220 has a dword WebCharset,
  // badencoding has a string InternetEncoding, and badalias has a dword alias; it is reached here
  // as BadAlias because case is ignored. tobad hits the error only after its alias hop to
  // badencoding.
  EXPECT_THROW(TuCodePageToCharset(50220), quornel::platform::RegistryError);
  EXPECT_THROW(TuCharsetToCodepage(u"badencoding"), quornel::platform::RegistryError);
  EXPECT_THROW(TuCharsetToCodepage(u"BadAlias"), quornel::platform::RegistryError);
  EXPECT_THROW(TuCharsetToCodepage(u"tobad"), quornel::platform::RegistryError);
  // Checking the count here, right after the throws, ties any open key to these calls rather than
  // to TearDown.
  EXPECT_EQ(seam::OpenRegistryKeyCount(), 0);
}

// A database holding only the REGEDIT4 header gives the empty results, 0 and an empty name,
// instead of throwing.
TEST_F(CharsetNames, NoDatabaseKnowsNothing) {
  // This file sits beside path_ under a different name, so TearDown does not remove it and the
  // test removes it itself.
  const fs::path empty = path_.string() + ".empty";
  quornel::testing::WriteFile(empty, "REGEDIT4\n");
  Use(empty.string());
  EXPECT_EQ(TuCharsetToCodepage(u"Shift_JIS"), 0);
  EXPECT_EQ(TuCodePageToCharset(932), u"");
  fs::remove(empty);
}

// The database the project ships: each code page's charset leads back to
// it, and the names users write find their code page.
TEST_F(CharsetNames, ShippedDatabase) {
  // QUORNEL_SOURCE_DIR is a macro naming the source tree. The shipped file replaces the fixture's
  // database only for this test, since the next SetUp calls Use again.
  Use(std::string(QUORNEL_SOURCE_DIR) + "/resources/mime_database.reg");
  EXPECT_EQ(TuCodePageToCharset(932), u"shift_jis");
  EXPECT_EQ(TuCodePageToCharset(1252), u"windows-1252");
  EXPECT_EQ(TuCodePageToCharset(65001), u"utf-8");
  // Each listed code page must have a charset name that maps back to the same number, e.g. 932 to
  // shift_jis and shift_jis back to 932. ASSERT ends the test at the first empty name, which would
  // otherwise only look up as 0.
  for (const std::uint16_t codePage : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254,
                                       1255, 1256, 1257, 1258, 20866, 28592, 50220, 51932,
                                       65000, 65001}) {
    const UnicodeString name = TuCodePageToCharset(codePage);
    ASSERT_FALSE(name.empty()) << codePage;
    EXPECT_EQ(TuCharsetToCodepage(name), codePage);
  }
  // These are spellings users write, in other letter cases or as aliases: latin1 and ISO-8859-1
  // both reach 1252.
  struct Case {
    const char16_t* name;
    std::uint16_t codePage;
  } const cases[] = {
      {u"ISO-8859-1", 1252}, {u"csWindows31J", 932}, {u"EUC-JP", 51932}, {u"latin1", 1252},
      {u"UTF-8", 65001},     {u"x-x-big5", 950},     {u"ks_c_5601", 949},
  };
  for (const Case& c : cases) EXPECT_EQ(TuCharsetToCodepage(c.name), c.codePage);
}

}  // namespace
