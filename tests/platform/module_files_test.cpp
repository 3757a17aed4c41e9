// LoadLibraryW on a module in a file, which the host loads the plug-in
// through: the system's loader behind the Windows calls and their
// last-error codes, beside the built-in modules.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/module_loading.h"
#include "platform/winapi.h"

namespace quornel::platform {
namespace {

// The C library's mathematics, which every system here has; a name without
// a directory is searched for as the loader searches.
constexpr const char16_t* kSystemLibrary = u"libm.so.6";

TEST(ModuleFiles, ALoadedFileHandsOutItsEntriesUntilReleased) {
  const HMODULE module = LoadLibraryW(kSystemLibrary);
  ASSERT_NE(module, nullptr) << LastModuleLoadError();
  EXPECT_NE(GetProcAddress(module, "cos"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "no_such_entry"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr) << "an ordinal";
  EXPECT_EQ(FreeLibrary(module), TRUE_);
  EXPECT_EQ(FreeLibrary(module), FALSE_) << "released twice";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ModuleFiles, AMissingFileSaysWhy) {
  EXPECT_EQ(LoadLibraryW(u"./no_such_module.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(LastModuleLoadError().find("no_such_module.so"), std::string::npos) << LastModuleLoadError();
}

TEST(ModuleFiles, BuiltInModulesAreNeverLookedForOnDisk) {
  const HMODULE normaliz = LoadLibraryW(u"Normaliz");
  ASSERT_NE(normaliz, nullptr);
  EXPECT_NE(GetProcAddress(normaliz, "NormalizeString"), nullptr);
  EXPECT_EQ(FreeLibrary(normaliz), TRUE_);
}

}  // namespace
}  // namespace quornel::platform

namespace quornel::platform {
namespace {

// A name is bytes here and need not be UTF-8 (a Latin-1 folder, a name cut
// in the middle of a character): it goes through UTF-16 and back unchanged.
TEST(ModuleFiles, EveryPathSurvivesTheTripThroughUtf16) {
  const std::string paths[] = {
      "/opt/quornel/Quornel.so", "/home/\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6/Quornel.so",  // UTF-8
      "/home/caf\xE9/Quornel.so",                                                      // Latin-1
      "/x/\xE3\x83",                                                                   // cut short
      "/x/\xC0\xAF", "/x/\xED\xA0\x80", "/x/\xF4\x90\x80\x80",  // overlong, a surrogate, past U+10FFFF
      "/x/\xF0\x9F\x98\x80",                                     // outside the BMP
  };
  for (const std::string& path : paths) EXPECT_EQ(NativePath(WidePath(path)), path);
  EXPECT_EQ(WidePath("/home/\xE3\x83\xA6"), u"/home/\u30E6");
  EXPECT_EQ(WidePath("caf\xE9"), u"caf\xDCE9");
}

}  // namespace
}  // namespace quornel::platform
