// The registry calls over a MIME database file, and the reader on them: key
// names without regard to case, subkey listing, typed values, the error on a
// value of the wrong type, and what a broken file leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "platform/posix/regedit_file.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/winapi.h"

namespace fs = std::filesystem;
namespace pf = quornel::platform;
namespace seam = quornel::platform::testing;

namespace {

const char kDatabase[] =
    "REGEDIT4\r\n"
    "; a comment\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\MIME\\Database\\Charset\\iso-2022-jp]\r\n"
    "\"InternetEncoding\"=dword:0000c42c\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\MIME\\Database\\Charset\\Shift_JIS]\r\n"
    "\"InternetEncoding\"=dword:000003A4\r\n"
    "\"Quoted \\\"name\\\"\"=\"back\\\\slash and \\\"quote\\\"\"\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\MIME\\Database\\Charset\\x-sjis]\r\n"
    "\"AliasForCharset\"=\"shift_jis\"\r\n"
    "\"AliasForCharset\"=\"Shift_JIS\"\r\n"  // the later line wins
    "\r\n"
    "[HKEY_CLASSES_ROOT\\MIME\\Database\\Codepage\\932]\r\n"
    "\"WebCharset\"=\"shift_jis\"\r\n";

// Writes `text` to a file of its own and makes it the database.
class RegistryFile : public ::testing::Test {
 protected:
  void Use(const std::string& text) {
    path_ = fs::temp_directory_path() /
            ("quornel_registry_" + std::to_string(std::random_device{}()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".reg");
    quornel::testing::WriteFile(path_, text);
    ::setenv("QUORNEL_MIME_DATABASE", path_.c_str(), 1);
    seam::ReloadRegistry();
  }
  void SetUp() override { Use(kDatabase); }
  void TearDown() override {
    EXPECT_EQ(seam::OpenRegistryKeyCount(), 0) << "every key opened was closed";
    fs::remove(path_);
  }

  fs::path path_;
};

pf::HKEY Open(const char16_t* path) {
  pf::HKEY key = nullptr;
  return pf::RegOpenKeyExW(pf::HKEY_CLASSES_ROOT, path, 0, pf::KEY_READ, &key) ==
                 static_cast<pf::LONG>(pf::ERROR_SUCCESS)
             ? key
             : nullptr;
}

TEST_F(RegistryFile, KeyPathsIgnoreCaseAndMayStartAtTheRoot) {
  struct Case {
    const char16_t* path;
    bool found;
  } const cases[] = {
      {u"MIME\\Database\\Charset\\iso-2022-jp", true},
      {u"\\Mime\\database\\CHARSET\\ISO-2022-JP", true},
      {u"\\Mime\\Database\\Codepage\\932", true},
      {u"MIME\\Database\\Charset\\", true},  // one trailing separator
      {u"MIME\\\\Database", false},           // an empty name between two
      {u"MIME\\Database\\Charset\\iso-2022", false},
      {u"MIME\\Database\\Codepage\\0", false},
  };
  for (const Case& c : cases) {
    const pf::HKEY key = Open(c.path);
    EXPECT_EQ(key != nullptr, c.found) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    if (key != nullptr) {
      EXPECT_EQ(pf::RegCloseKey(key), static_cast<pf::LONG>(pf::ERROR_SUCCESS));
    }
  }
  pf::HKEY key = nullptr;
  EXPECT_EQ(pf::RegOpenKeyExW(pf::HKEY_CLASSES_ROOT, u"MIME", 0, pf::KEY_SET_VALUE, &key),
            static_cast<pf::LONG>(pf::ERROR_ACCESS_DENIED))
      << "read only";
  EXPECT_EQ(pf::RegCloseKey(key), static_cast<pf::LONG>(pf::ERROR_INVALID_HANDLE));
}

TEST_F(RegistryFile, SubkeysListInFileOrderWithTheirStoredNames) {
  const pf::HKEY key = Open(u"\\MIME\\Database\\Charset");
  ASSERT_NE(key, nullptr);
  pf::DWORD count = 0, longest = 0;
  ASSERT_EQ(pf::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &longest, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
            static_cast<pf::LONG>(pf::ERROR_SUCCESS));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(longest, 11u);  // iso-2022-jp
  std::vector<std::u16string> names;
  char16_t buffer[32];
  pf::DWORD length = 0;
  for (pf::DWORD i = 0;; ++i) {
    length = 32;
    const pf::LONG result = pf::RegEnumKeyExW(key, i, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == static_cast<pf::LONG>(pf::ERROR_NO_MORE_ITEMS)) break;
    ASSERT_EQ(result, static_cast<pf::LONG>(pf::ERROR_SUCCESS));
    names.emplace_back(buffer, length);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"iso-2022-jp", u"Shift_JIS", u"x-sjis"}));
  length = 11;  // no room for the terminator
  EXPECT_EQ(pf::RegEnumKeyExW(key, 0, buffer, &length, nullptr, nullptr, nullptr, nullptr),
            static_cast<pf::LONG>(pf::ERROR_MORE_DATA));
  pf::RegCloseKey(key);
}

TEST_F(RegistryFile, TypedValuesWithSizesAsWindowsGivesThem) {
  const pf::HKEY key = Open(u"MIME\\Database\\Charset\\shift_jis");
  ASSERT_NE(key, nullptr);
  pf::DWORD type = 0, size = 0;
  ASSERT_EQ(pf::RegQueryValueExW(key, u"internetencoding", nullptr, &type, nullptr, &size),
            static_cast<pf::LONG>(pf::ERROR_SUCCESS));
  EXPECT_EQ(type, pf::REG_DWORD);
  EXPECT_EQ(size, 4u);
  pf::BYTE number[4] = {};
  ASSERT_EQ(pf::RegQueryValueExW(key, u"InternetEncoding", nullptr, &type, number, &size),
            static_cast<pf::LONG>(pf::ERROR_SUCCESS));
  EXPECT_EQ(number[0] | (number[1] << 8), 932);

  ASSERT_EQ(pf::RegQueryValueExW(key, u"Quoted \"name\"", nullptr, &type, nullptr, &size),
            static_cast<pf::LONG>(pf::ERROR_SUCCESS));
  EXPECT_EQ(type, pf::REG_SZ);
  const std::u16string expected = u"back\\slash and \"quote\"";
  EXPECT_EQ(size, 2 * (expected.size() + 1)) << "a string's size counts its terminator";
  pf::BYTE small[4];
  pf::DWORD room = sizeof small;
  EXPECT_EQ(pf::RegQueryValueExW(key, u"Quoted \"name\"", nullptr, &type, small, &room),
            static_cast<pf::LONG>(pf::ERROR_MORE_DATA));
  EXPECT_EQ(room, size);
  EXPECT_EQ(pf::RegQueryValueExW(key, u"WebCharset", nullptr, &type, nullptr, &size),
            static_cast<pf::LONG>(pf::ERROR_FILE_NOT_FOUND));
  pf::RegCloseKey(key);
}

TEST_F(RegistryFile, ReaderReadsTypedValuesAndRaisesOnTheWrongType) {
  pf::RegistryReader registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"\\Mime\\Database\\Charset\\SHIFT_JIS"));
  EXPECT_EQ(registry.ReadInteger(u"InternetEncoding"), 932u);
  EXPECT_EQ(registry.ReadString(u"Quoted \"name\""), u"back\\slash and \"quote\"");
  EXPECT_EQ(registry.ReadString(u""), u"default");
  EXPECT_EQ(registry.ReadString(u"Missing"), u"");
  EXPECT_THROW((void)registry.ReadString(u"InternetEncoding"), pf::RegistryError);
  EXPECT_THROW((void)registry.ReadInteger(u"Quoted \"name\""), pf::RegistryError);
  EXPECT_THROW((void)registry.ReadInteger(u"Missing"), pf::RegistryError);
  try {
    (void)registry.ReadString(u"InternetEncoding");
  } catch (const std::runtime_error& e) {  // a runtime_error to those who know no more
    EXPECT_NE(std::string(e.what()).find("InternetEncoding"), std::string::npos);
  }

  ASSERT_TRUE(registry.OpenKeyReadOnly(u"\\Mime\\Database\\Charset\\x-sjis"));
  EXPECT_EQ(registry.ReadString(u"AliasForCharset"), u"Shift_JIS");
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"\\Mime\\Database\\Charset"));
  EXPECT_EQ(registry.GetKeyNames().size(), 3u);
  EXPECT_TRUE(registry.OpenKeyReadOnly(u"x-sjis")) << "relative to the open key";
  EXPECT_FALSE(registry.OpenKeyReadOnly(u"\\Mime\\Nothing"));
  EXPECT_EQ(seam::OpenRegistryKeyCount(), 0) << "a failed open leaves no key open";
}

TEST_F(RegistryFile, KeysOpenAcrossAReloadStayOnTheirDatabase) {
  const pf::HKEY key = Open(u"MIME\\Database\\Codepage\\932");
  ASSERT_NE(key, nullptr);
  Use("REGEDIT4\n");
  EXPECT_EQ(Open(u"MIME"), nullptr);
  pf::DWORD size = 0;
  EXPECT_EQ(pf::RegQueryValueExW(key, u"WebCharset", nullptr, nullptr, nullptr, &size),
            static_cast<pf::LONG>(pf::ERROR_SUCCESS));
  pf::RegCloseKey(key);
}

TEST_F(RegistryFile, BrokenFilesGiveAnEmptyDatabaseAndOneMessage) {
  struct Case {
    std::string text;
    const char* why;
  } const cases[] = {
      {"Windows Registry Editor Version 5.00\n[HKEY_CLASSES_ROOT\\MIME]\n", "the UTF-16 format's header"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME]\n\"a\"=\"unterminated\n", "no closing quote"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME]\n\"a\"=\"bad \\n escape\"\n", "an unknown escape"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME]\n\"a\"=dword:123456789\n", "nine digits"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME]\n\"a\"=hex:01,02\n", "binary values are not known"},
      {"REGEDIT4\n\"a\"=\"before any key\"\n[HKEY_CLASSES_ROOT\\MIME]\n", "value before a key"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\MIME]\n", "another root"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME\\\\x]\n", "an empty key name"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME\xC3]\n", "not UTF-8"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME\xC0\xAF]\n", "an overlong slash"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME\xED\xA0\x80]\n", "an encoded surrogate"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\MIME\xF4\x90\x80\x80]\n", "above U+10FFFF"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    Use(c.text);
    EXPECT_EQ(Open(u"MIME"), nullptr) << c.why;
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("MIME database"), std::string::npos) << c.why << ": " << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
  }
  ::testing::internal::CaptureStderr();
  ::setenv("QUORNEL_MIME_DATABASE", (path_.string() + ".missing").c_str(), 1);
  seam::ReloadRegistry();
  EXPECT_EQ(Open(u"MIME"), nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(".missing"), std::string::npos);
}

TEST(CompareStringW, LinguisticOrderWithAndWithoutCase) {
  struct Case {
    std::u16string a, b;
    pf::DWORD flags;
    int order;
  } const cases[] = {
      {u"utf-8", u"UTF-8", pf::NORM_IGNORECASE, pf::CSTR_EQUAL},
      {u"Shift_JIS", u"shift_jis", pf::NORM_IGNORECASE, pf::CSTR_EQUAL},
      {u"utf-8", u"UTF-8", 0, pf::CSTR_LESS_THAN},  // lower case first, as the locale orders it
      {u"iso-8859-1", u"ISO-8859-15", pf::NORM_IGNORECASE, pf::CSTR_LESS_THAN},
      {u"euc-kr", u"EUC-JP", pf::NORM_IGNORECASE, pf::CSTR_GREATER_THAN},
      {u"a_b", u"ab", pf::NORM_IGNORECASE, pf::CSTR_LESS_THAN},  // punctuation counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::CompareStringW(pf::LOCALE_USER_DEFAULT, c.flags, c.a.data(), -1, c.b.data(),
                                 static_cast<int>(c.b.size())),
              c.order)
        << std::string(c.a.begin(), c.a.end()) << " " << std::string(c.b.begin(), c.b.end());
  }
  EXPECT_EQ(pf::CompareStringW(pf::LOCALE_USER_DEFAULT, 0x10000000, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_FLAGS);
  EXPECT_EQ(pf::CompareStringW(pf::LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
  EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_PARAMETER);
}

TEST(CompareStringOrdinal, IgnoresCaseOnlyWhenAsked) {
  struct Case {
    std::u16string a, b;
    bool ignoreCase;
    int expected;
  } const cases[] = {
      {u"Shift_JIS", u"shift_jis", true, pf::CSTR_EQUAL},
      {u"Shift_JIS", u"shift_jis", false, pf::CSTR_LESS_THAN},
      {u"\u00E9", u"\u00C9", true, pf::CSTR_EQUAL},  // beyond ASCII too
      {u"iso-8859-1", u"iso-8859-15", true, pf::CSTR_LESS_THAN},
      {u"b", u"A", true, pf::CSTR_GREATER_THAN},
      {u"", u"", true, pf::CSTR_EQUAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::CompareStringOrdinal(c.a.data(), static_cast<int>(c.a.size()), c.b.data(),
                                       static_cast<int>(c.b.size()), c.ignoreCase),
              c.expected);
  }
  EXPECT_EQ(pf::CompareStringOrdinal(u"ab", -1, u"AB", -1, pf::TRUE_), pf::CSTR_EQUAL);
  EXPECT_EQ(pf::CompareStringOrdinal(nullptr, 0, u"", 0, pf::TRUE_), 0);
}

// The committed database is what the generator makes of the data today.
TEST(MimeDatabaseGenerator, CommittedFileIsCurrent) {
  const std::string data = std::string(QUORNEL_DATA_DIR) + "/mime-charsets.tsv";
  if (!fs::exists(data)) GTEST_SKIP() << "no " << data;
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = std::string("python3 ") + QUORNEL_SOURCE_DIR +
                              "/tables/mime/gen_mime_database.py --check --data-file " + data +
                              " --output " + QUORNEL_SOURCE_DIR + "/resources/mime_database.reg";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The committed file parses, and every charset it names for a code page
// leads back to that code page.
TEST(MimeDatabaseGenerator, CommittedFileParsesAndWebCharsetsRoundTrip) {
  const std::string bytes =
      quornel::testing::ReadFile(std::string(QUORNEL_SOURCE_DIR) + "/resources/mime_database.reg");
  quornel::platform::posix::RegistryData data;
  std::string error;
  ASSERT_TRUE(quornel::platform::posix::ParseRegedit4(bytes, data, error)) << error;
  const auto database = data.FindChild(data.FindChild(0, u"MIME"), u"Database");
  ASSERT_NE(database, data.npos);
  const auto codepages = data.FindChild(database, u"Codepage");
  const auto charsets = data.FindChild(database, u"Charset");
  ASSERT_NE(codepages, data.npos);
  ASSERT_NE(charsets, data.npos);
  EXPECT_GT(data.keys[charsets].children.size(), 100u);
  for (const std::size_t page : data.keys[codepages].children) {
    const auto* web = data.FindValue(page, u"WebCharset");
    ASSERT_NE(web, nullptr);
    const auto charset = data.FindChild(charsets, web->text);
    ASSERT_NE(charset, data.npos);
    const auto* encoding = data.FindValue(charset, u"InternetEncoding");
    ASSERT_NE(encoding, nullptr);
    const std::u16string& name = data.keys[page].name;
    EXPECT_EQ(std::to_string(encoding->number), std::string(name.begin(), name.end()));
  }
}

}  // namespace
