// A 32-bit host that checks the calling conventions of Quornel.dll from the
// outside: filPlugin must remove its one argument itself (stdcall) and each
// callback must leave its argument to the caller (cdecl). The host calls
// every entry through a few instructions of its own that read the stack
// pointer before pushing the argument and after the call returns, so a
// mismatch shows as a number instead of a stack that is quietly corrupted.
// It also runs filters 0-8 on a short text, so the execute callback's
// conventions are checked on the paths a real host takes.
//   stack_check_host.exe [folder of Quornel.dll]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "plugin/plugin.h"

#if !defined(_WIN32) || defined(_WIN64)
#error "the stack check is for 32-bit x86 Windows"
#endif

namespace {

struct Measured {
  std::uintptr_t result;
  long shift;  // stack pointer after the call minus before the push
};

// Pushes one argument, calls, and measures. esi and edi hold the two readings:
// both conventions keep them across a call.
Measured CallWithOneArgument(const void* function, const void* argument) {
  std::uintptr_t result;
  std::uintptr_t before;
  std::uintptr_t after;
  asm volatile(
      "movl %%esp, %1\n\t"
      "pushl %4\n\t"
      "call *%3\n\t"
      "movl %%esp, %2\n\t"
      "movl %1, %%esp\n\t"
      : "=a"(result), "=&S"(before), "=&D"(after)
      : "r"(function), "r"(argument)
      : "ecx", "edx", "memory", "cc");
  return {result, static_cast<long>(after) - static_cast<long>(before)};
}

Measured CallWithoutArgument(const void* function) {
  std::uintptr_t result;
  std::uintptr_t before;
  std::uintptr_t after;
  asm volatile(
      "movl %%esp, %1\n\t"
      "call *%3\n\t"
      "movl %%esp, %2\n\t"
      "movl %1, %%esp\n\t"
      : "=a"(result), "=&S"(before), "=&D"(after)
      : "r"(function)
      : "ecx", "edx", "memory", "cc");
  return {result, static_cast<long>(after) - static_cast<long>(before)};
}

int failures = 0;

// After the call, a stdcall function has removed its argument (shift 0); a
// cdecl one has left it for the caller (shift -4, one pushed argument).
enum class Convention { Stdcall, Cdecl, NoArgument };

void Report(const std::string& call, const Measured& m, Convention convention) {
  const long expected = convention == Convention::Cdecl ? -4 : 0;
  const char* name = convention == Convention::Stdcall ? "stdcall" : convention == Convention::Cdecl ? "cdecl" : "no argument";
  const bool ok = m.shift == expected;
  if (!ok) ++failures;
  std::printf("%-18s stack %+ld, %s wants %+ld: %s\n", call.c_str(), m.shift, name, expected, ok ? "ok" : "WRONG");
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring folder = L".";
  if (argc > 1) folder.assign(argv[1], argv[1] + std::strlen(argv[1]));
  const std::wstring path = folder + L"\\Quornel.dll";
  const HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    std::printf("cannot load %ls (error %lu)\n", path.c_str(), GetLastError());
    return 2;
  }
  const void* entry = reinterpret_cast<const void*>(GetProcAddress(module, "filPlugin"));
  if (entry == nullptr) {
    std::printf("Quornel.dll exports no filPlugin\n");
    return 2;
  }

  char16_t name[64] = {};
  char16_t version[256] = {};
  TPluginDescriptor descriptor{};
  descriptor.NameBuffer = name;
  descriptor.VersionBuffer = version;
  const Measured plugin = CallWithOneArgument(entry, &descriptor);
  Report("filPlugin", plugin, Convention::Stdcall);
  if (plugin.result != 5002 || descriptor.FilterCount == 0) {
    std::printf("filPlugin returned %lu with %u filters\n", static_cast<unsigned long>(plugin.result),
                descriptor.FilterCount);
    return 1;
  }

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::u16string table(reinterpret_cast<const char16_t*>(temp));
  const std::u16string first = table + u"stack_check_host.ini";
  TPluginInitInfo init{nullptr, first.c_str(), first.c_str()};
  Report("InitProc", CallWithOneArgument(reinterpret_cast<const void*>(descriptor.InitProc), &init), Convention::Cdecl);

  char16_t filterName[64] = {};
  char16_t description[128] = {};
  for (std::uint32_t i = 0; i < descriptor.FilterCount; ++i) {
    TFilterNameInfo info{static_cast<std::int32_t>(i), filterName, description};
    const Measured m = CallWithOneArgument(reinterpret_cast<const void*>(descriptor.GetNameProc), &info);
    Report("GetNameProc(" + std::to_string(i) + ")", m, Convention::Cdecl);
  }

  // Filters 0-8; filter 9 asks the user in a dialog.
  const char16_t text[] = u"\u301C\u2212\u00A2 \u304B\u3099 \uFF76\uFF9E \u9AD9 \U00020B9F";
  for (std::int32_t i = 0; i < 9 && i < static_cast<std::int32_t>(descriptor.FilterCount); ++i) {
    TFilterExecInfo exec{};
    exec.Index = i;
    exec.Text = text;
    const Measured m = CallWithOneArgument(reinterpret_cast<const void*>(descriptor.ExecuteProc), &exec);
    Report("ExecuteProc(" + std::to_string(i) + ")", m, Convention::Cdecl);
    if (m.result == 0) {
      std::printf("ExecuteProc(%d) returned no text\n", i);
      ++failures;
    }
  }

  Report("FinishProc", CallWithoutArgument(reinterpret_cast<const void*>(descriptor.FinishProc)),
         Convention::NoArgument);
  FreeLibrary(module);
  std::printf("%s\n", failures == 0 ? "every call left the stack as its convention says" : "MISMATCH");
  return failures == 0 ? 0 : 1;
}
