// The bridge between the system's own declarations and ours, for the win32
// backend only: <windows.h> first, then platform/winapi.h. Windows names as
// macros many of the constants that winapi.h declares as our own (CP_UTF8,
// ERROR_SUCCESS, LCMAP_HIRAGANA, ...), which would turn our declarations
// into nonsense; they are undefined here, so every name below this header
// means ours. Our constants keep the Windows values (constants_check.cpp
// holds them to that), so nothing is lost. The system's types and calls stay
// reachable by their global names (::DWORD, ::MultiByteToWideChar).
//
// Nothing above platform/ includes this header: the library and the plug-in
// see winapi.h alone.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <type_traits>

// HKEY_CLASSES_ROOT is a pointer made of a sign-extended 32-bit number: on
// 64-bit Windows it is 0xFFFFFFFF80000000, not our 0x80000000. Kept here
// under a name of our own before the macro goes.
namespace quornel::platform::win32 {
inline ::HKEY SystemClassesRoot() { return HKEY_CLASSES_ROOT; }
}  // namespace quornel::platform::win32

#undef CP_ACP
#undef CP_OEMCP
#undef CP_UTF7
#undef CP_UTF8
#undef CSTR_EQUAL
#undef CSTR_GREATER_THAN
#undef CSTR_LESS_THAN
#undef ERROR_ACCESS_DENIED
#undef ERROR_CALL_NOT_IMPLEMENTED
#undef ERROR_FILE_NOT_FOUND
#undef ERROR_INSUFFICIENT_BUFFER
#undef ERROR_INVALID_FLAGS
#undef ERROR_INVALID_HANDLE
#undef ERROR_INVALID_PARAMETER
#undef ERROR_INVALID_WINDOW_HANDLE
#undef ERROR_MOD_NOT_FOUND
#undef ERROR_MORE_DATA
#undef ERROR_NO_MORE_ITEMS
#undef ERROR_NO_UNICODE_TRANSLATION
#undef ERROR_PROC_NOT_FOUND
#undef ERROR_SUCCESS
#undef E_FAIL
#undef E_INVALIDARG
#undef FILE_ATTRIBUTE_DIRECTORY
#undef FILE_ATTRIBUTE_NORMAL
#undef HKEY_CLASSES_ROOT
#undef INVALID_FILE_ATTRIBUTES
#undef KEY_CREATE_SUB_KEY
#undef KEY_ENUMERATE_SUB_KEYS
#undef KEY_NOTIFY
#undef KEY_QUERY_VALUE
#undef KEY_READ
#undef KEY_SET_VALUE
#undef LCMAP_BYTEREV
#undef LCMAP_FULLWIDTH
#undef LCMAP_HALFWIDTH
#undef LCMAP_HIRAGANA
#undef LCMAP_KATAKANA
#undef LCMAP_LINGUISTIC_CASING
#undef LCMAP_LOWERCASE
#undef LCMAP_SIMPLIFIED_CHINESE
#undef LCMAP_SORTKEY
#undef LCMAP_TRADITIONAL_CHINESE
#undef LCMAP_UPPERCASE
#undef LOCALE_INVARIANT
#undef LOCALE_NEUTRAL
#undef LOCALE_SYSTEM_DEFAULT
#undef LOCALE_USER_DEFAULT
#undef LOCALE_USE_CP_ACP
#undef MAP_COMPOSITE
#undef MAP_FOLDCZONE
#undef MAP_FOLDDIGITS
#undef MAP_PRECOMPOSED
#undef MAX_DEFAULTCHAR
#undef MAX_LEADBYTES
#undef MB_COMPOSITE
#undef MB_ERR_INVALID_CHARS
#undef MB_PRECOMPOSED
#undef MB_USEGLYPHCHARS
#undef NORM_IGNORECASE
#undef REG_DWORD
#undef REG_NONE
#undef REG_SZ
#undef S_FALSE
#undef S_OK
#undef TCI_SRCCHARSET
#undef TCI_SRCCODEPAGE
#undef VER_PLATFORM_WIN32_NT
#undef VER_PLATFORM_WIN32_WINDOWS
#undef WC_COMPOSITECHECK
#undef WC_DEFAULTCHAR
#undef WC_DISCARDNS
#undef WC_ERR_INVALID_CHARS
#undef WC_NO_BEST_FIT_CHARS
#undef WC_SEPCHARS

#include "platform/files.h"
#include "platform/winapi.h"

namespace quornel::platform::win32 {

// Our UTF-16 units are char16_t, the system's wchar_t: the same size and
// representation here, so a text passes the boundary by a cast of its pointer.
static_assert(sizeof(wchar_t) == sizeof(char16_t) && std::is_unsigned_v<wchar_t>);

inline const wchar_t* SystemText(LPCWSTR text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* SystemText(LPWSTR text) { return reinterpret_cast<wchar_t*>(text); }

// The system's conversion and mapping calls leave the thread's last error as
// it was when they succeed; ours clear it, as the POSIX backend's do, since
// callers read the error after a call that returned a count (TextUnits'
// normalization does, after FoldStringW) and a stale code would read as a
// failure. `result` is the system call's: 0 is its failure.
template <typename Result>
Result ClearErrorOnSuccess(Result result) {
  if (result != 0) ::SetLastError(ERROR_SUCCESS);
  return result;
}

// The system's words for a last-error code, in UTF-8, with the code:
// "There is not enough space on the disk. (error 112)".
[[nodiscard]] std::string SystemMessage(::DWORD error);

}  // namespace quornel::platform::win32
