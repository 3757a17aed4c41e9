// The multi-language conversion service, trimming and byte views.
#include "textunits/conversion_service.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/winapi.h"

namespace pf = quornel::platform;

namespace {

// The service is an optional part of the system: it is loaded by name on
// every call and released before the call returns, so a caller never holds
// it loaded and a system without it costs only a failed load.
class ServiceEntry {
 public:
  explicit ServiceEntry(const char* name) : module_(pf::LoadLibraryW(u"mlang.dll")) {
    if (module_ != nullptr) proc_ = pf::GetProcAddress(module_, name);
  }
  ~ServiceEntry() {
    if (module_ != nullptr) pf::FreeLibrary(module_);
  }
  ServiceEntry(const ServiceEntry&) = delete;
  ServiceEntry& operator=(const ServiceEntry&) = delete;

  template <typename Proc>
  [[nodiscard]] Proc As() const {
    return reinterpret_cast<Proc>(proc_);
  }

 private:
  pf::HMODULE module_;
  pf::FARPROC proc_ = nullptr;
};

// What a missing library or entry point counts as: any result but 0 fails.
constexpr pf::HRESULT kServiceMissing = 1;

// The room handed to the service, or -1 when it would not fit the service's
// int counts; a text that large is refused rather than handed a wrapped size.
int Capacity(std::size_t length, std::size_t factor, std::size_t extra) {
  if (length > (static_cast<std::size_t>(INT_MAX) - extra) / factor) return -1;
  return static_cast<int>(length * factor + extra);
}

// Keeps the `written` elements the service reported; on any failure, or a
// count the buffer cannot hold, empties the destination.
template <typename Buffer>
bool Settle(Buffer& destination, pf::HRESULT result, int written) {
  if (result != pf::S_OK || written < 0 || static_cast<std::size_t>(written) > destination.size()) {
    destination.clear();
    return false;
  }
  destination.resize(static_cast<std::size_t>(written));
  return true;
}

}  // namespace

bool ConvertString(std::uint32_t sourceCodePage, std::uint32_t destinationCodePage,
                   const ByteString& source, ByteString& destination) {
  if (destination.empty()) destination.setTag(static_cast<std::uint16_t>(TuProcessDefaultCodePage()));
  pf::DWORD mode = 0;
  int sourceCount = static_cast<int>(source.size());
  int capacity = Capacity(source.size(), 3, 3);
  pf::HRESULT result = kServiceMissing;
  if (capacity >= 0) {
    destination.bytes().resize(static_cast<std::size_t>(capacity));
    const ServiceEntry entry("ConvertINetString");
    if (const auto convert = entry.As<pf::ConvertINetStringProc>()) {
      result = convert(&mode, sourceCodePage, destinationCodePage, source.data(), &sourceCount,
                       destination.bytes().data(), &capacity);
    }
  }
  return Settle(destination.bytes(), result, capacity);
}

bool ConvertUnicodeToMultiByte(std::uint32_t codePage, const WideString& source,
                               ByteString& destination) {
  if (destination.empty()) destination.setTag(static_cast<std::uint16_t>(TuProcessDefaultCodePage()));
  pf::DWORD mode = 0;
  int sourceCount = static_cast<int>(source.size());
  int capacity = Capacity(source.size(), 5, 3);
  pf::HRESULT result = kServiceMissing;
  if (capacity >= 0) {
    destination.bytes().resize(static_cast<std::size_t>(capacity));
    const ServiceEntry entry("ConvertINetUnicodeToMultiByte");
    if (const auto convert = entry.As<pf::ConvertINetUnicodeToMultiByteProc>()) {
      result = convert(&mode, codePage, source.data(), &sourceCount, destination.bytes().data(),
                       &capacity);
    }
  }
  return Settle(destination.bytes(), result, capacity);
}

bool ConvertMultiByteToUnicode(std::uint32_t codePage, const ByteString& source,
                               WideString& destination) {
  pf::DWORD mode = 0;
  int sourceCount = static_cast<int>(source.size());
  int capacity = Capacity(source.size(), 3, 0);
  pf::HRESULT result = kServiceMissing;
  if (capacity >= 0) {
    destination.resize(static_cast<std::size_t>(capacity));
    const ServiceEntry entry("ConvertINetMultiByteToUnicode");
    if (const auto convert = entry.As<pf::ConvertINetMultiByteToUnicodeProc>()) {
      result = convert(&mode, codePage, source.data(), &sourceCount, destination.data(),
                       &capacity);
    }
  }
  return Settle(destination, result, capacity);
}

namespace {

template <typename Container>
void TrimTrailingZeros(Container& s) {
  std::size_t keep = s.size();
  while (keep > 0 && s[keep - 1] == 0) --keep;
  s.resize(keep);
}

}  // namespace

void TrimNullTerm(WideString& s) { TrimTrailingZeros(s); }
void TrimNullTerm(UCS4String& s) { TrimTrailingZeros(s); }
void TrimNullTerm(TBytes& s) { TrimTrailingZeros(s); }

TBytes TuBytesOf(const ByteString& s) {
  TBytes bytes(s.size() + 1, 0);
  for (std::size_t i = 0; i < s.size(); ++i) bytes[i] = static_cast<std::uint8_t>(s.data()[i]);
  return bytes;
}

TBytes TuAnsiBytesOf(const ByteString& s) { return TuBytesOf(s); }

TBytes TuBytesOf(const UnicodeString& s) {
  TBytes bytes(2 * s.size() + 2, 0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(s[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(s[i] >> 8);
  }
  return bytes;
}

TBytes TuWideBytesOf(const UnicodeString& s) { return TuBytesOf(s); }

// An array without a zero byte (one not made by TuBytesOf) is read to its end.
void TuStringOf(const TBytes& bytes, ByteString& out) {
  std::size_t length = 0;
  while (length < bytes.size() && bytes[length] != 0) ++length;
  out = ByteString(std::string_view(reinterpret_cast<const char*>(bytes.data()), length),
                   static_cast<std::uint16_t>(TuProcessDefaultCodePage()));
}

// Likewise without a zero unit; an odd last byte, half a unit, is dropped.
void TuStringOf(const TBytes& bytes, UnicodeString& out) {
  out.clear();
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    out.push_back(unit);
  }
}

ByteString TuAnsiStringOf(const TBytes& bytes) {
  ByteString out;
  TuStringOf(bytes, out);
  return out;
}

UnicodeString TuWideStringOf(const TBytes& bytes) {
  UnicodeString out;
  TuStringOf(bytes, out);
  return out;
}
