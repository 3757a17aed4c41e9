// What the built-in modules export, and the bookkeeping they share with the
// module registry. Internal to the POSIX backend: callers above the platform
// layer reach these entry points only through LoadLibraryW and GetProcAddress,
// as they would on Windows.
#pragma once

#include <string>

#include "platform/winapi.h"

namespace quornel::platform::posix {

// normaliz.dll
int NormalizeString(NORM_FORM form, LPCWSTR src, int srcLength, LPWSTR dst, int dstLength);
BOOL IsNormalizedString(NORM_FORM form, LPCWSTR str, int length);

// mlang.dll
HRESULT ConvertINetString(DWORD* mode, DWORD sourceCodePage, DWORD destinationCodePage,
                          LPCSTR source, int* sourceCount, LPSTR destination,
                          int* destinationCount);
HRESULT ConvertINetUnicodeToMultiByte(DWORD* mode, DWORD codePage, LPCWSTR source,
                                      int* sourceCount, LPSTR destination,
                                      int* destinationCount);
HRESULT ConvertINetMultiByteToUnicode(DWORD* mode, DWORD codePage, LPCSTR source,
                                      int* sourceCount, LPWSTR destination,
                                      int* destinationCount);

// A module from a file (a path in the system's form): its handle, or null
// with the reason kept for LastModuleLoadError; its entry points by name;
// its release. Each backend loads files its own way, or not at all.
void* OpenLibraryFile(const std::string& path);
FARPROC LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);
// Whether GetProcAddress's name is an ordinal rather than a pointer: on
// Windows, and here, any value below 0x10000; in WebAssembly, where static
// data may lie that low, a value below the first address data can have.
bool IsOrdinal(LPCSTR procName);

// Counts a NormalizeString or FoldStringW call that asks for a size only.
void CountSizeQuery();

}  // namespace quornel::platform::posix
