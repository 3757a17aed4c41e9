// mlang.dll, the multi-language conversion service, on the platform's own
// code page calls. The service is stateless here: every code page this
// backend converts is handled whole within one call, so the mode word is
// accepted and left as it is.
#include <cstring>
#include <string>

#include "platform/posix/builtin_modules.h"
#include "platform/winapi.h"

namespace quornel::platform::posix {
namespace {

// The source length a caller hands over: -1 means zero-terminated (the
// terminator is not converted); any other negative count is refused.
template <typename Char>
bool SourceLength(const Char* source, const int* count, int& length) {
  if (count == nullptr) return false;
  if (*count >= 0) {
    length = *count;
    return length == 0 || source != nullptr;
  }
  if (*count != -1 || source == nullptr) return false;
  length = static_cast<int>(std::char_traits<Char>::length(source));
  return true;
}

// Hands `size` elements out through `destination` (null: the size only).
// A destination too small gets nothing and the call fails: a cut text
// reported as success would lose data without anyone noticing.
template <typename Char, typename Fill>
HRESULT Deliver(int size, Char* destination, int* destinationCount, Fill fill) {
  if (destination == nullptr) {
    *destinationCount = size;
    return S_OK;
  }
  if (*destinationCount < size) return E_FAIL;
  const int written = size == 0 ? 0 : fill(destination, size);
  if (written != size) return E_FAIL;
  *destinationCount = written;
  return S_OK;
}

// One conversion the way the service makes it: the source length, a size
// query, then the delivery. `convert(length, out, room)` is the platform
// call, asked for the size with no destination.
template <typename In, typename Out, typename Convert>
HRESULT ConvertOnce(const In* source, int* sourceCount, Out* destination, int* destinationCount,
                    Convert convert) {
  int length = 0;
  if (!SourceLength(source, sourceCount, length) || destinationCount == nullptr) {
    return E_INVALIDARG;
  }
  int size = 0;
  if (length > 0) {
    size = convert(length, static_cast<Out*>(nullptr), 0);
    if (size <= 0) return E_FAIL;
  }
  const HRESULT result = Deliver(size, destination, destinationCount,
                                 [&](Out* out, int room) { return convert(length, out, room); });
  if (result == S_OK) *sourceCount = length;
  return result;
}

}  // namespace

HRESULT ConvertINetMultiByteToUnicode(DWORD* /*mode*/, DWORD codePage, LPCSTR source,
                                      int* sourceCount, LPWSTR destination,
                                      int* destinationCount) {
  return ConvertOnce(source, sourceCount, destination, destinationCount,
                     [&](int length, LPWSTR out, int room) {
                       return MultiByteToWideChar(codePage, 0, source, length, out, room);
                     });
}

HRESULT ConvertINetUnicodeToMultiByte(DWORD* /*mode*/, DWORD codePage, LPCWSTR source,
                                      int* sourceCount, LPSTR destination,
                                      int* destinationCount) {
  return ConvertOnce(source, sourceCount, destination, destinationCount,
                     [&](int length, LPSTR out, int room) {
                       return WideCharToMultiByte(codePage, 0, source, length, out, room, nullptr,
                                                  nullptr);
                     });
}

// Through UTF-16, as the service itself does between two code pages.
HRESULT ConvertINetString(DWORD* mode, DWORD sourceCodePage, DWORD destinationCodePage,
                          LPCSTR source, int* sourceCount, LPSTR destination,
                          int* destinationCount) {
  int length = 0;
  if (!SourceLength(source, sourceCount, length) || destinationCount == nullptr) {
    return E_INVALIDARG;
  }
  std::u16string wide;
  if (length > 0) {
    int units = 0;
    if (ConvertINetMultiByteToUnicode(mode, sourceCodePage, source, &length, nullptr, &units) !=
        S_OK) {
      return E_FAIL;
    }
    wide.resize(static_cast<std::size_t>(units));
    if (ConvertINetMultiByteToUnicode(mode, sourceCodePage, source, &length, wide.data(),
                                      &units) != S_OK) {
      return E_FAIL;
    }
  }
  int units = static_cast<int>(wide.size());
  const HRESULT result = ConvertINetUnicodeToMultiByte(mode, destinationCodePage, wide.data(),
                                                       &units, destination, destinationCount);
  if (result == S_OK) *sourceCount = length;
  return result;
}

}  // namespace quornel::platform::posix
