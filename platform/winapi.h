// The operating-system services the library and the plug-in call, under the
// names they have on Windows, in a namespace of our own. On Linux the posix/
// backend implements them on generated vendor tables and ICU; a Windows build
// maps the same names onto the real calls. Every call keeps the Windows
// contract (sizes, flags, last-error codes) so the code above reads the same
// on either backend.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quornel::platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using LCID = DWORD;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPCSTR = const char*;
using LPSTR = char*;
using HWND = void*;
struct ModuleInstance;
using HMODULE = ModuleInstance*;
using FARPROC = void (*)();

inline constexpr BOOL TRUE_ = 1;  // TRUE and FALSE are macros in too many headers
inline constexpr BOOL FALSE_ = 0;

// Last-error codes the calls below set.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;  // a service this backend lacks
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// Code page identifiers with a meaning of their own.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_UTF7 = 65000;
inline constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar flags.
inline constexpr DWORD MB_PRECOMPOSED = 0x01;
inline constexpr DWORD MB_COMPOSITE = 0x02;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x04;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

// WideCharToMultiByte flags.
inline constexpr DWORD WC_DISCARDNS = 0x10;
inline constexpr DWORD WC_SEPCHARS = 0x20;
inline constexpr DWORD WC_DEFAULTCHAR = 0x40;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
inline constexpr DWORD WC_COMPOSITECHECK = 0x200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// FoldStringW flags.
inline constexpr DWORD MAP_FOLDCZONE = 0x10;
inline constexpr DWORD MAP_PRECOMPOSED = 0x20;
inline constexpr DWORD MAP_COMPOSITE = 0x40;
inline constexpr DWORD MAP_FOLDDIGITS = 0x80;

// LCMapStringW and LCMapStringA flags.
inline constexpr DWORD LCMAP_LOWERCASE = 0x00000100;
inline constexpr DWORD LCMAP_UPPERCASE = 0x00000200;
inline constexpr DWORD LCMAP_SORTKEY = 0x00000400;
inline constexpr DWORD LCMAP_BYTEREV = 0x00000800;
inline constexpr DWORD LCMAP_HIRAGANA = 0x00100000;
inline constexpr DWORD LCMAP_KATAKANA = 0x00200000;
inline constexpr DWORD LCMAP_HALFWIDTH = 0x00400000;
inline constexpr DWORD LCMAP_FULLWIDTH = 0x00800000;
inline constexpr DWORD LCMAP_LINGUISTIC_CASING = 0x01000000;
inline constexpr DWORD LCMAP_SIMPLIFIED_CHINESE = 0x02000000;
inline constexpr DWORD LCMAP_TRADITIONAL_CHINESE = 0x04000000;
// LCMapStringA converts with the system's ANSI code page instead of the locale's.
inline constexpr DWORD LOCALE_USE_CP_ACP = 0x40000000;

// Locale identifiers with a meaning of their own.
inline constexpr LCID LOCALE_NEUTRAL = 0x0000;  // taken as the user's locale
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

inline constexpr UINT MAX_LEADBYTES = 12;
inline constexpr UINT MAX_DEFAULTCHAR = 2;

struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
};

// Normalization forms of the normalization library.
enum NORM_FORM : int {
  NormalizationOther = 0,
  NormalizationC = 1,
  NormalizationD = 2,
  NormalizationKC = 5,
  NormalizationKD = 6,
};

// The calling convention of the system libraries' entry points: on 32-bit
// x86 Windows the callee removes the arguments (stdcall), so a pointer that
// GetProcAddress hands out must be called that way; elsewhere there is one
// convention.
#if defined(_WIN32) && !defined(_WIN64)
#define QUORNEL_SYSTEM_API __stdcall
#else
#define QUORNEL_SYSTEM_API
#endif

// Entry points of the normalization library, as GetProcAddress hands them out.
using NormalizeStringProc = int(QUORNEL_SYSTEM_API*)(NORM_FORM form, LPCWSTR src, int srcLength,
                                                     LPWSTR dst, int dstLength);
using IsNormalizedStringProc = BOOL(QUORNEL_SYSTEM_API*)(NORM_FORM form, LPCWSTR str, int length);

// Entry points of the multi-language conversion service (mlang.dll). The mode
// word carries the state of a stateful encoding from one call to the next;
// the counts are in bytes, except the destination of
// ConvertINetMultiByteToUnicode, which is in UTF-16 units. On return the
// source count holds what was read and the destination count what was
// written. A null destination asks for the size only.
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
using ConvertINetStringProc = HRESULT(QUORNEL_SYSTEM_API*)(DWORD* mode, DWORD sourceCodePage,
                                                          DWORD destinationCodePage, LPCSTR source,
                                                          int* sourceCount, LPSTR destination,
                                                          int* destinationCount);
using ConvertINetUnicodeToMultiByteProc = HRESULT(QUORNEL_SYSTEM_API*)(DWORD* mode, DWORD codePage,
                                                                      LPCWSTR source,
                                                                      int* sourceCount,
                                                                      LPSTR destination,
                                                                      int* destinationCount);
using ConvertINetMultiByteToUnicodeProc = HRESULT(QUORNEL_SYSTEM_API*)(DWORD* mode, DWORD codePage,
                                                                      LPCSTR source,
                                                                      int* sourceCount,
                                                                      LPWSTR destination,
                                                                      int* destinationCount);

// --- Error services --------------------------------------------------------
DWORD GetLastError();
void SetLastError(DWORD code);

// --- System settings, read once per process ---------------------------------
UINT GetACP();
UINT GetOEMCP();
LCID GetUserDefaultLCID();

// --- Platform version, read once per process --------------------------------------
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;  // the Windows 9x family
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;  // the caller sets it to sizeof(OSVERSIONINFOW)
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};

// This system reports NT 10.0. QUORNEL_WINDOWS_VERSION ("95", "2000", "10")
// makes it report Windows 95 (9x family, 4.0) or Windows 2000 (NT 5.0)
// instead, so that the code paths for those systems can be run. Fails with
// ERROR_INVALID_PARAMETER when the record's size field is not set.
BOOL GetVersionExW(OSVERSIONINFOW* info);

// --- Code page services -------------------------------------------------------
BOOL GetCPInfo(UINT codePage, CPINFO* info);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst,
                        int dstLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst,
                        int dstLength, LPCSTR defaultChar, BOOL* usedDefaultChar);
int FoldStringW(DWORD mapFlags, LPCWSTR src, int srcLength, LPWSTR dst, int dstLength);

// Maps text by the rules of a locale: letter case, hiragana and katakana,
// full and half width, traditional and simplified Chinese, byte order; or
// makes its sort key. The size of a mapping may differ from the source's
// (half-width katakana take two units for a voiced letter). A sort key is
// counted in bytes, by LCMapStringW too: its destination holds dstLength
// bytes, not units. LCMapStringA converts through the locale's ANSI code page.
int LCMapStringW(LCID locale, DWORD flags, LPCWSTR src, int srcLength, LPWSTR dst,
                 int dstLength);
int LCMapStringA(LCID locale, DWORD flags, LPCSTR src, int srcLength, LPSTR dst, int dstLength);

// --- Modules --------------------------------------------------------------------
HMODULE LoadLibraryW(LPCWSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// --- Font character sets ----------------------------------------------------------
inline constexpr DWORD TCI_SRCCHARSET = 1;
inline constexpr DWORD TCI_SRCCODEPAGE = 2;

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};

struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};

// The GDI charset of a code page (TCI_SRCCODEPAGE) or the code page of a
// charset (TCI_SRCCHARSET). As on Windows, `source` is not read through: the
// pointer itself carries the number. Returns FALSE_ for a pair it does not
// know or another flag; fs holds the charset's code-page bit in fsCsb[0].
BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags);

// --- Registry (read only) ------------------------------------------------------------
// Only HKEY_CLASSES_ROOT is there, holding the MIME database that the file
// mime_database.reg beside the module (or the file QUORNEL_MIME_DATABASE
// names) describes; it is read once per process, at the first call. Key and
// value names compare without regard to case. A path may start with a
// backslash. The calls return an error code rather than setting the last error.
struct RegistryKey;
using HKEY = RegistryKey*;
using LONG = std::int32_t;
using REGSAM = DWORD;
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));

inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x00020019;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

// Opens `subKey` below `key` (null or empty: `key` itself again). Asking for
// any write access fails with ERROR_ACCESS_DENIED: the database is read only.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCloseKey(HKEY key);
// The name of subkey `index`, in the order of the file; ERROR_NO_MORE_ITEMS
// past the last. `nameLength` holds the buffer's room in units, terminator
// included, and comes back as the name's length without it.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved,
                   LPWSTR className, DWORD* classLength, void* lastWriteTime);
// Counts and longest names of a key; any out-pointer may be null.
LONG RegQueryInfoKeyW(HKEY key, LPWSTR className, DWORD* classLength, DWORD* reserved,
                      DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength,
                      DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                      DWORD* securityDescriptor, void* lastWriteTime);
// A value's type and data. A string's data is its UTF-16 units and a zero
// unit. Null `data` asks for the size; a buffer too small gives
// ERROR_MORE_DATA with the size needed in `dataSize`.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);

// --- String comparison ---------------------------------------------------------------
inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// The locale's linguistic order (ICU's collator for it). NORM_IGNORECASE
// compares at secondary strength, so letter case alone makes no difference;
// no other flag is known. A length of -1 means zero-terminated. Returns 0 with
// ERROR_INVALID_PARAMETER for a null string or a locale ICU does not know, and
// ERROR_INVALID_FLAGS for other flags.
inline constexpr DWORD NORM_IGNORECASE = 0x00000001;
int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength);

// Compares by code point, after mapping both strings to upper case (simple
// mappings, as Windows does) when `ignoreCase` is set. A length of -1 means
// zero-terminated. Returns 0 with ERROR_INVALID_PARAMETER for a null string.
int CompareStringOrdinal(LPCWSTR a, int aLength, LPCWSTR b, int bLength, BOOL ignoreCase);

// --- Windows and the help viewer -------------------------------------------------
struct RECT {
  long left;
  long top;
  long right;
  long bottom;
};

inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

// Screen rectangle of a window. There are no native windows on this backend:
// only windows that a test registered (platform/testing.h) are known; any
// other handle fails with ERROR_INVALID_WINDOW_HANDLE.
BOOL GetWindowRect(HWND window, RECT* rect);

// HTML Help viewer commands.
inline constexpr UINT HH_HELP_CONTEXT = 0x0F;
inline constexpr UINT HH_INITIALIZE = 0x1C;
inline constexpr UINT HH_UNINITIALIZE = 0x1D;

// The help viewer. HH_INITIALIZE writes a cookie through the DWORD* in data;
// HH_UNINITIALIZE takes it back; HH_HELP_CONTEXT opens topic `data` of the
// help file and returns a non-null handle when it was shown (see
// platform/help_display.h for where it is shown on this backend).
HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, std::uintptr_t data);

}  // namespace quornel::platform
