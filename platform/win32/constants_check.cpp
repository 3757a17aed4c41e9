// Holds our constants (platform/winapi.h, platform/files.h) to the values the
// system's headers give them, and our records to the system's layout where a
// call passes one through by pointer. Compiles to nothing: a mismatch fails
// the build.
#include <windows.h>

#include <cstddef>

// The system's values, taken while their macros still stand.
namespace sdk {
constexpr long long k_CP_ACP = CP_ACP;
constexpr long long k_CP_OEMCP = CP_OEMCP;
constexpr long long k_CP_UTF7 = CP_UTF7;
constexpr long long k_CP_UTF8 = CP_UTF8;
constexpr long long k_CSTR_EQUAL = CSTR_EQUAL;
constexpr long long k_CSTR_GREATER_THAN = CSTR_GREATER_THAN;
constexpr long long k_CSTR_LESS_THAN = CSTR_LESS_THAN;
constexpr long long k_ERROR_ACCESS_DENIED = ERROR_ACCESS_DENIED;
constexpr long long k_ERROR_CALL_NOT_IMPLEMENTED = ERROR_CALL_NOT_IMPLEMENTED;
constexpr long long k_ERROR_FILE_NOT_FOUND = ERROR_FILE_NOT_FOUND;
constexpr long long k_ERROR_INSUFFICIENT_BUFFER = ERROR_INSUFFICIENT_BUFFER;
constexpr long long k_ERROR_INVALID_FLAGS = ERROR_INVALID_FLAGS;
constexpr long long k_ERROR_INVALID_HANDLE = ERROR_INVALID_HANDLE;
constexpr long long k_ERROR_INVALID_PARAMETER = ERROR_INVALID_PARAMETER;
constexpr long long k_ERROR_INVALID_WINDOW_HANDLE = ERROR_INVALID_WINDOW_HANDLE;
constexpr long long k_ERROR_MOD_NOT_FOUND = ERROR_MOD_NOT_FOUND;
constexpr long long k_ERROR_MORE_DATA = ERROR_MORE_DATA;
constexpr long long k_ERROR_NO_MORE_ITEMS = ERROR_NO_MORE_ITEMS;
constexpr long long k_ERROR_NO_UNICODE_TRANSLATION = ERROR_NO_UNICODE_TRANSLATION;
constexpr long long k_ERROR_PROC_NOT_FOUND = ERROR_PROC_NOT_FOUND;
constexpr long long k_ERROR_SUCCESS = ERROR_SUCCESS;
constexpr long long k_E_FAIL = E_FAIL;
constexpr long long k_E_INVALIDARG = E_INVALIDARG;
constexpr long long k_FILE_ATTRIBUTE_DIRECTORY = FILE_ATTRIBUTE_DIRECTORY;
constexpr long long k_FILE_ATTRIBUTE_NORMAL = FILE_ATTRIBUTE_NORMAL;
constexpr long long k_INVALID_FILE_ATTRIBUTES = INVALID_FILE_ATTRIBUTES;
constexpr long long k_KEY_CREATE_SUB_KEY = KEY_CREATE_SUB_KEY;
constexpr long long k_KEY_ENUMERATE_SUB_KEYS = KEY_ENUMERATE_SUB_KEYS;
constexpr long long k_KEY_NOTIFY = KEY_NOTIFY;
constexpr long long k_KEY_QUERY_VALUE = KEY_QUERY_VALUE;
constexpr long long k_KEY_READ = KEY_READ;
constexpr long long k_KEY_SET_VALUE = KEY_SET_VALUE;
constexpr long long k_LCMAP_BYTEREV = LCMAP_BYTEREV;
constexpr long long k_LCMAP_FULLWIDTH = LCMAP_FULLWIDTH;
constexpr long long k_LCMAP_HALFWIDTH = LCMAP_HALFWIDTH;
constexpr long long k_LCMAP_HIRAGANA = LCMAP_HIRAGANA;
constexpr long long k_LCMAP_KATAKANA = LCMAP_KATAKANA;
constexpr long long k_LCMAP_LINGUISTIC_CASING = LCMAP_LINGUISTIC_CASING;
constexpr long long k_LCMAP_LOWERCASE = LCMAP_LOWERCASE;
constexpr long long k_LCMAP_SIMPLIFIED_CHINESE = LCMAP_SIMPLIFIED_CHINESE;
constexpr long long k_LCMAP_SORTKEY = LCMAP_SORTKEY;
constexpr long long k_LCMAP_TRADITIONAL_CHINESE = LCMAP_TRADITIONAL_CHINESE;
constexpr long long k_LCMAP_UPPERCASE = LCMAP_UPPERCASE;
constexpr long long k_LOCALE_INVARIANT = LOCALE_INVARIANT;
constexpr long long k_LOCALE_NEUTRAL = LOCALE_NEUTRAL;
constexpr long long k_LOCALE_SYSTEM_DEFAULT = LOCALE_SYSTEM_DEFAULT;
constexpr long long k_LOCALE_USER_DEFAULT = LOCALE_USER_DEFAULT;
constexpr long long k_LOCALE_USE_CP_ACP = LOCALE_USE_CP_ACP;
constexpr long long k_MAP_COMPOSITE = MAP_COMPOSITE;
constexpr long long k_MAP_FOLDCZONE = MAP_FOLDCZONE;
constexpr long long k_MAP_FOLDDIGITS = MAP_FOLDDIGITS;
constexpr long long k_MAP_PRECOMPOSED = MAP_PRECOMPOSED;
constexpr long long k_MAX_DEFAULTCHAR = MAX_DEFAULTCHAR;
constexpr long long k_MAX_LEADBYTES = MAX_LEADBYTES;
constexpr long long k_MB_COMPOSITE = MB_COMPOSITE;
constexpr long long k_MB_ERR_INVALID_CHARS = MB_ERR_INVALID_CHARS;
constexpr long long k_MB_PRECOMPOSED = MB_PRECOMPOSED;
constexpr long long k_MB_USEGLYPHCHARS = MB_USEGLYPHCHARS;
constexpr long long k_NORM_IGNORECASE = NORM_IGNORECASE;
constexpr long long k_REG_DWORD = REG_DWORD;
constexpr long long k_REG_NONE = REG_NONE;
constexpr long long k_REG_SZ = REG_SZ;
constexpr long long k_S_FALSE = S_FALSE;
constexpr long long k_S_OK = S_OK;
constexpr long long k_TCI_SRCCHARSET = TCI_SRCCHARSET;
constexpr long long k_TCI_SRCCODEPAGE = TCI_SRCCODEPAGE;
constexpr long long k_VER_PLATFORM_WIN32_NT = VER_PLATFORM_WIN32_NT;
constexpr long long k_VER_PLATFORM_WIN32_WINDOWS = VER_PLATFORM_WIN32_WINDOWS;
constexpr long long k_WC_COMPOSITECHECK = WC_COMPOSITECHECK;
constexpr long long k_WC_DEFAULTCHAR = WC_DEFAULTCHAR;
constexpr long long k_WC_DISCARDNS = WC_DISCARDNS;
constexpr long long k_WC_ERR_INVALID_CHARS = WC_ERR_INVALID_CHARS;
constexpr long long k_WC_NO_BEST_FIT_CHARS = WC_NO_BEST_FIT_CHARS;
constexpr long long k_WC_SEPCHARS = WC_SEPCHARS;
}  // namespace sdk

#include "platform/win32/windows_api.h"

namespace qp = quornel::platform;

static_assert(sdk::k_CP_ACP == static_cast<long long>(qp::CP_ACP));
static_assert(sdk::k_CP_OEMCP == static_cast<long long>(qp::CP_OEMCP));
static_assert(sdk::k_CP_UTF7 == static_cast<long long>(qp::CP_UTF7));
static_assert(sdk::k_CP_UTF8 == static_cast<long long>(qp::CP_UTF8));
static_assert(sdk::k_CSTR_EQUAL == static_cast<long long>(qp::CSTR_EQUAL));
static_assert(sdk::k_CSTR_GREATER_THAN == static_cast<long long>(qp::CSTR_GREATER_THAN));
static_assert(sdk::k_CSTR_LESS_THAN == static_cast<long long>(qp::CSTR_LESS_THAN));
static_assert(sdk::k_ERROR_ACCESS_DENIED == static_cast<long long>(qp::ERROR_ACCESS_DENIED));
static_assert(sdk::k_ERROR_CALL_NOT_IMPLEMENTED == static_cast<long long>(qp::ERROR_CALL_NOT_IMPLEMENTED));
static_assert(sdk::k_ERROR_FILE_NOT_FOUND == static_cast<long long>(qp::ERROR_FILE_NOT_FOUND));
static_assert(sdk::k_ERROR_INSUFFICIENT_BUFFER == static_cast<long long>(qp::ERROR_INSUFFICIENT_BUFFER));
static_assert(sdk::k_ERROR_INVALID_FLAGS == static_cast<long long>(qp::ERROR_INVALID_FLAGS));
static_assert(sdk::k_ERROR_INVALID_HANDLE == static_cast<long long>(qp::ERROR_INVALID_HANDLE));
static_assert(sdk::k_ERROR_INVALID_PARAMETER == static_cast<long long>(qp::ERROR_INVALID_PARAMETER));
static_assert(sdk::k_ERROR_INVALID_WINDOW_HANDLE == static_cast<long long>(qp::ERROR_INVALID_WINDOW_HANDLE));
static_assert(sdk::k_ERROR_MOD_NOT_FOUND == static_cast<long long>(qp::ERROR_MOD_NOT_FOUND));
static_assert(sdk::k_ERROR_MORE_DATA == static_cast<long long>(qp::ERROR_MORE_DATA));
static_assert(sdk::k_ERROR_NO_MORE_ITEMS == static_cast<long long>(qp::ERROR_NO_MORE_ITEMS));
static_assert(sdk::k_ERROR_NO_UNICODE_TRANSLATION == static_cast<long long>(qp::ERROR_NO_UNICODE_TRANSLATION));
static_assert(sdk::k_ERROR_PROC_NOT_FOUND == static_cast<long long>(qp::ERROR_PROC_NOT_FOUND));
static_assert(sdk::k_ERROR_SUCCESS == static_cast<long long>(qp::ERROR_SUCCESS));
static_assert(sdk::k_E_FAIL == static_cast<long long>(qp::E_FAIL));
static_assert(sdk::k_E_INVALIDARG == static_cast<long long>(qp::E_INVALIDARG));
static_assert(sdk::k_FILE_ATTRIBUTE_DIRECTORY == static_cast<long long>(qp::FILE_ATTRIBUTE_DIRECTORY));
static_assert(sdk::k_FILE_ATTRIBUTE_NORMAL == static_cast<long long>(qp::FILE_ATTRIBUTE_NORMAL));
static_assert(sdk::k_INVALID_FILE_ATTRIBUTES == static_cast<long long>(qp::INVALID_FILE_ATTRIBUTES));
static_assert(sdk::k_KEY_CREATE_SUB_KEY == static_cast<long long>(qp::KEY_CREATE_SUB_KEY));
static_assert(sdk::k_KEY_ENUMERATE_SUB_KEYS == static_cast<long long>(qp::KEY_ENUMERATE_SUB_KEYS));
static_assert(sdk::k_KEY_NOTIFY == static_cast<long long>(qp::KEY_NOTIFY));
static_assert(sdk::k_KEY_QUERY_VALUE == static_cast<long long>(qp::KEY_QUERY_VALUE));
static_assert(sdk::k_KEY_READ == static_cast<long long>(qp::KEY_READ));
static_assert(sdk::k_KEY_SET_VALUE == static_cast<long long>(qp::KEY_SET_VALUE));
static_assert(sdk::k_LCMAP_BYTEREV == static_cast<long long>(qp::LCMAP_BYTEREV));
static_assert(sdk::k_LCMAP_FULLWIDTH == static_cast<long long>(qp::LCMAP_FULLWIDTH));
static_assert(sdk::k_LCMAP_HALFWIDTH == static_cast<long long>(qp::LCMAP_HALFWIDTH));
static_assert(sdk::k_LCMAP_HIRAGANA == static_cast<long long>(qp::LCMAP_HIRAGANA));
static_assert(sdk::k_LCMAP_KATAKANA == static_cast<long long>(qp::LCMAP_KATAKANA));
static_assert(sdk::k_LCMAP_LINGUISTIC_CASING == static_cast<long long>(qp::LCMAP_LINGUISTIC_CASING));
static_assert(sdk::k_LCMAP_LOWERCASE == static_cast<long long>(qp::LCMAP_LOWERCASE));
static_assert(sdk::k_LCMAP_SIMPLIFIED_CHINESE == static_cast<long long>(qp::LCMAP_SIMPLIFIED_CHINESE));
static_assert(sdk::k_LCMAP_SORTKEY == static_cast<long long>(qp::LCMAP_SORTKEY));
static_assert(sdk::k_LCMAP_TRADITIONAL_CHINESE == static_cast<long long>(qp::LCMAP_TRADITIONAL_CHINESE));
static_assert(sdk::k_LCMAP_UPPERCASE == static_cast<long long>(qp::LCMAP_UPPERCASE));
static_assert(sdk::k_LOCALE_INVARIANT == static_cast<long long>(qp::LOCALE_INVARIANT));
static_assert(sdk::k_LOCALE_NEUTRAL == static_cast<long long>(qp::LOCALE_NEUTRAL));
static_assert(sdk::k_LOCALE_SYSTEM_DEFAULT == static_cast<long long>(qp::LOCALE_SYSTEM_DEFAULT));
static_assert(sdk::k_LOCALE_USER_DEFAULT == static_cast<long long>(qp::LOCALE_USER_DEFAULT));
static_assert(sdk::k_LOCALE_USE_CP_ACP == static_cast<long long>(qp::LOCALE_USE_CP_ACP));
static_assert(sdk::k_MAP_COMPOSITE == static_cast<long long>(qp::MAP_COMPOSITE));
static_assert(sdk::k_MAP_FOLDCZONE == static_cast<long long>(qp::MAP_FOLDCZONE));
static_assert(sdk::k_MAP_FOLDDIGITS == static_cast<long long>(qp::MAP_FOLDDIGITS));
static_assert(sdk::k_MAP_PRECOMPOSED == static_cast<long long>(qp::MAP_PRECOMPOSED));
static_assert(sdk::k_MAX_DEFAULTCHAR == static_cast<long long>(qp::MAX_DEFAULTCHAR));
static_assert(sdk::k_MAX_LEADBYTES == static_cast<long long>(qp::MAX_LEADBYTES));
static_assert(sdk::k_MB_COMPOSITE == static_cast<long long>(qp::MB_COMPOSITE));
static_assert(sdk::k_MB_ERR_INVALID_CHARS == static_cast<long long>(qp::MB_ERR_INVALID_CHARS));
static_assert(sdk::k_MB_PRECOMPOSED == static_cast<long long>(qp::MB_PRECOMPOSED));
static_assert(sdk::k_MB_USEGLYPHCHARS == static_cast<long long>(qp::MB_USEGLYPHCHARS));
static_assert(sdk::k_NORM_IGNORECASE == static_cast<long long>(qp::NORM_IGNORECASE));
static_assert(sdk::k_REG_DWORD == static_cast<long long>(qp::REG_DWORD));
static_assert(sdk::k_REG_NONE == static_cast<long long>(qp::REG_NONE));
static_assert(sdk::k_REG_SZ == static_cast<long long>(qp::REG_SZ));
static_assert(sdk::k_S_FALSE == static_cast<long long>(qp::S_FALSE));
static_assert(sdk::k_S_OK == static_cast<long long>(qp::S_OK));
static_assert(sdk::k_TCI_SRCCHARSET == static_cast<long long>(qp::TCI_SRCCHARSET));
static_assert(sdk::k_TCI_SRCCODEPAGE == static_cast<long long>(qp::TCI_SRCCODEPAGE));
static_assert(sdk::k_VER_PLATFORM_WIN32_NT == static_cast<long long>(qp::VER_PLATFORM_WIN32_NT));
static_assert(sdk::k_VER_PLATFORM_WIN32_WINDOWS == static_cast<long long>(qp::VER_PLATFORM_WIN32_WINDOWS));
static_assert(sdk::k_WC_COMPOSITECHECK == static_cast<long long>(qp::WC_COMPOSITECHECK));
static_assert(sdk::k_WC_DEFAULTCHAR == static_cast<long long>(qp::WC_DEFAULTCHAR));
static_assert(sdk::k_WC_DISCARDNS == static_cast<long long>(qp::WC_DISCARDNS));
static_assert(sdk::k_WC_ERR_INVALID_CHARS == static_cast<long long>(qp::WC_ERR_INVALID_CHARS));
static_assert(sdk::k_WC_NO_BEST_FIT_CHARS == static_cast<long long>(qp::WC_NO_BEST_FIT_CHARS));
static_assert(sdk::k_WC_SEPCHARS == static_cast<long long>(qp::WC_SEPCHARS));

// Records the backend hands to the system by a cast of their pointer.
static_assert(sizeof(qp::OSVERSIONINFOW) == sizeof(::OSVERSIONINFOW));
static_assert(offsetof(qp::OSVERSIONINFOW, dwPlatformId) == offsetof(::OSVERSIONINFOW, dwPlatformId));
static_assert(offsetof(qp::OSVERSIONINFOW, szCSDVersion) == offsetof(::OSVERSIONINFOW, szCSDVersion));
static_assert(sizeof(qp::CHARSETINFO) == sizeof(::CHARSETINFO));
static_assert(offsetof(qp::CHARSETINFO, fs) == offsetof(::CHARSETINFO, fs));
static_assert(sizeof(qp::RECT) == sizeof(::RECT));
static_assert(offsetof(qp::RECT, bottom) == offsetof(::RECT, bottom));
static_assert(sizeof(qp::BOOL) == sizeof(::BOOL) && sizeof(qp::DWORD) == sizeof(::DWORD) &&
              sizeof(qp::LCID) == sizeof(::LCID) && sizeof(qp::LONG) == sizeof(::LONG));
