// Seams that let tests put the platform into states a real machine can be in.
// The POSIX backend has them all; on Windows only CreateTestWindow and
// DestroyTestWindow exist (platform/win32/testing.cpp).
#pragma once

#include "platform/winapi.h"

namespace quornel::platform::testing {

// Makes LoadLibraryW("normaliz.dll") fail as on a system without the
// normalization library, until called again with true.
void SetNormalizationLibraryPresent(bool present);

// Makes LoadLibraryW("mlang.dll") fail as on a system without the
// multi-language conversion service, until called again with true.
void SetConversionServicePresent(bool present);

// How often the normalization library (and the conversion service) was
// loaded and released since the process started (or since the last reset);
// a test checks each call pairs them.
struct ModuleCounters {
  long loads = 0;
  long releases = 0;
  long sizeQueries = 0;  // NormalizeString or FoldStringW calls with a zero-length destination
  long serviceLoads = 0;  // mlang.dll
  long serviceReleases = 0;
};
ModuleCounters GetModuleCounters();
void ResetModuleCounters();

// A window the host would own, so that GetWindowRect knows it. Returns its
// handle; the window is known until DestroyTestWindow.
HWND CreateTestWindow(const RECT& rect);
void DestroyTestWindow(HWND window);

// Reads the MIME database again, from the file QUORNEL_MIME_DATABASE names
// now (or the one beside the module), as the first registry call of a
// process would. Keys open before stay valid on the database they were
// opened in.
void ReloadRegistry();

// How many registry keys are open now (opened and not yet closed).
long OpenRegistryKeyCount();

}  // namespace quornel::platform::testing

// --- System settings -----------------------------------------------------------
#include <functional>
#include <string_view>

#include "platform/winapi.h"

namespace quornel::platform::testing {

struct SystemSettings {
  UINT acp;
  UINT oemcp;
  LCID lcid;
};

// The settings a Windows system of the POSIX locale `name` ("ja_JP.UTF-8", "C") reports.
SystemSettings SettingsForLocale(std::string_view name);

// The settings GetACP, GetOEMCP and GetUserDefaultLCID would read from an
// environment whose variables `getenv` looks up (null for an unset one):
// LC_ALL, LC_CTYPE, LANG, then the QUORNEL_ACP, QUORNEL_OEMCP, QUORNEL_LCID overrides.
SystemSettings SettingsForEnvironment(const std::function<const char*(const char*)>& getenv);

}  // namespace quornel::platform::testing
