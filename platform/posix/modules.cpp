// LoadLibraryW, GetProcAddress and FreeLibrary over the modules this backend
// carries built in, and over modules in files. A built-in module is opened
// from no disk: its handle is the address of a static registry entry, so a
// load and its release cost a name comparison and two relaxed atomic
// increments. Callers load the normalization library on every call (and the
// conversion service too), which is why this has to stay that cheap. Any
// other name ("./Quornel.so") is a file, loaded by the backend's own loader
// (OpenLibraryFile), which searches as it does for a name without a
// directory; each such load has a handle of its own.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/posix/builtin_modules.h"
#include "platform/testing.h"
#include "platform/winapi.h"

namespace quornel::platform {

struct Export {
  const char* name;
  FARPROC proc;
};

struct ModuleInstance {
  const char16_t* fileName;  // lower case, with its extension; null for a file
  const Export* exports;
  std::size_t exportCount;
  void* library;  // a module loaded from a file: the backend's handle
};

namespace {

const Export kNormalizExports[] = {
    {"IsNormalizedString", reinterpret_cast<FARPROC>(&posix::IsNormalizedString)},
    {"NormalizeString", reinterpret_cast<FARPROC>(&posix::NormalizeString)},
};

// Sorted by name, as GetProcAddress does not care but a reader does.
const Export kMlangExports[] = {
    {"ConvertINetMultiByteToUnicode",
     reinterpret_cast<FARPROC>(&posix::ConvertINetMultiByteToUnicode)},
    {"ConvertINetString", reinterpret_cast<FARPROC>(&posix::ConvertINetString)},
    {"ConvertINetUnicodeToMultiByte",
     reinterpret_cast<FARPROC>(&posix::ConvertINetUnicodeToMultiByte)},
};

ModuleInstance kModules[] = {
    {u"normaliz.dll", kNormalizExports, std::size(kNormalizExports), nullptr},
    {u"mlang.dll", kMlangExports, std::size(kMlangExports), nullptr},
};

ModuleInstance& kNormaliz = kModules[0];
ModuleInstance& kMlang = kModules[1];

std::atomic<bool> normalizationPresent{true};
std::atomic<bool> conversionServicePresent{true};
std::atomic<long> loads{0};
std::atomic<long> releases{0};
std::atomic<long> serviceLoads{0};
std::atomic<long> serviceReleases{0};
std::atomic<long> sizeQueries{0};

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

// Windows compares module names without regard to case and adds ".dll" to a
// name without an extension ("normaliz" loads normaliz.dll); a trailing dot
// asks for a file without extension, which no built-in module is.
bool NameMatches(LPCWSTR requested, const char16_t* fileName) {
  std::size_t i = 0;
  bool sawDot = false;
  for (; requested[i] != 0; ++i) {
    if (AsciiLower(requested[i]) != fileName[i]) return false;
    sawDot = sawDot || requested[i] == u'.';
  }
  if (fileName[i] == 0) return true;
  return !sawDot && std::char_traits<char16_t>::compare(fileName + i, u".dll", 5) == 0;
}

// The modules loaded from files and not yet released.
std::mutex filesLock;
std::vector<ModuleInstance*>& Files() {
  static std::vector<ModuleInstance*> files;
  return files;
}

ModuleInstance* FindLoaded(HMODULE module) {
  for (ModuleInstance& m : kModules) {
    if (&m == module) return &m;
  }
  const std::lock_guard<std::mutex> lock(filesLock);
  const auto& files = Files();
  return std::find(files.begin(), files.end(), module) != files.end() ? module : nullptr;
}

HMODULE LoadFile(LPCWSTR fileName) {
  void* library = posix::OpenLibraryFile(NativePath(fileName));
  if (library == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto* m = new ModuleInstance{nullptr, nullptr, 0, library};
  const std::lock_guard<std::mutex> lock(filesLock);
  Files().push_back(m);
  return m;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr || fileName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (ModuleInstance& m : kModules) {
    if (!NameMatches(fileName, m.fileName)) continue;
    if (&m == &kNormaliz) {
      if (!normalizationPresent.load(std::memory_order_relaxed)) break;
      loads.fetch_add(1, std::memory_order_relaxed);
    } else if (&m == &kMlang) {
      if (!conversionServicePresent.load(std::memory_order_relaxed)) break;
      serviceLoads.fetch_add(1, std::memory_order_relaxed);
    }
    return &m;
  }
  return LoadFile(fileName);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  const ModuleInstance* m = FindLoaded(module);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // None of the built-in modules exports by ordinal, nor does a file's
  // loader know ordinals.
  if (!posix::IsOrdinal(procName) && m->library != nullptr) {
    if (const FARPROC proc = posix::LibrarySymbol(m->library, procName)) return proc;
  } else if (!posix::IsOrdinal(procName)) {
    for (std::size_t i = 0; i < m->exportCount; ++i) {
      if (std::strcmp(m->exports[i].name, procName) == 0) return m->exports[i].proc;
    }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  ModuleInstance* m = FindLoaded(module);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE_;
  }
  if (m->library != nullptr) {
    {
      const std::lock_guard<std::mutex> lock(filesLock);
      auto& files = Files();
      files.erase(std::find(files.begin(), files.end(), m));
    }
    posix::CloseLibrary(m->library);
    delete m;
    return TRUE_;
  }
  if (m == &kNormaliz) releases.fetch_add(1, std::memory_order_relaxed);
  if (m == &kMlang) serviceReleases.fetch_add(1, std::memory_order_relaxed);
  return TRUE_;
}

namespace posix {
void CountSizeQuery() { sizeQueries.fetch_add(1, std::memory_order_relaxed); }
}  // namespace posix

namespace testing {

void SetNormalizationLibraryPresent(bool present) {
  normalizationPresent.store(present, std::memory_order_relaxed);
}

void SetConversionServicePresent(bool present) {
  conversionServicePresent.store(present, std::memory_order_relaxed);
}

ModuleCounters GetModuleCounters() {
  return {loads.load(std::memory_order_relaxed), releases.load(std::memory_order_relaxed),
          sizeQueries.load(std::memory_order_relaxed),
          serviceLoads.load(std::memory_order_relaxed),
          serviceReleases.load(std::memory_order_relaxed)};
}

void ResetModuleCounters() {
  serviceLoads.store(0, std::memory_order_relaxed);
  serviceReleases.store(0, std::memory_order_relaxed);
  loads.store(0, std::memory_order_relaxed);
  releases.store(0, std::memory_order_relaxed);
  sizeQueries.store(0, std::memory_order_relaxed);
}

}  // namespace testing
}  // namespace quornel::platform
