// Text between code pages, UTF-16, UTF-8 and code points. The code page
// conversions are the platform's, each made once into a buffer of the likely
// size (sized by a query first only when that would not hold the text);
// the UTF-8 codec for code points is our own, in the 31-bit form of UTF-8
// with sequences of up to six bytes, and checks nothing.
#include "textunits/conversions.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/utf8_kernel.h"
#include "platform/winapi.h"
#include "textunits/conversion_service.h"
#include "textunits/defaults.h"
#include "textunits/utf16.h"

namespace pf = quornel::platform;

namespace {

constexpr std::uint32_t kShiftJis = 932;
constexpr std::uint32_t kUtf7 = 65000;
constexpr std::uint32_t kUtf8 = 65001;

pf::OSVERSIONINFOW Version() {
  pf::OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  (void)pf::GetVersionExW(&info);
  return info;
}

// The two old systems whose conversions take other paths: on Windows 95
// through the multi-language conversion service, on Windows 2000 with an
// estimated buffer for the ISO-2022 code pages, whose size query fails there.
bool IsWindows95() {
  const pf::OSVERSIONINFOW v = Version();
  return v.dwPlatformId == pf::VER_PLATFORM_WIN32_WINDOWS && v.dwMinorVersion == 0;
}

bool IsWindows2000() {
  const pf::OSVERSIONINFOW v = Version();
  return v.dwPlatformId == pf::VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 5 &&
         v.dwMinorVersion == 0;
}

bool IsIso2022(std::uint32_t codePage) {
  switch (codePage) {
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
      return true;
    default:
      return false;
  }
}

ByteString Tagged(std::string bytes, std::uint32_t codePage) {
  ByteString result(std::string_view(), static_cast<std::uint16_t>(codePage));
  result.bytes() = std::move(bytes);
  return result;
}

}  // namespace

WideString AnsiToUTF16(const ByteString& s, std::uint32_t codePage) {
  if (codePage == 0) codePage = TuGetCodePage(s);
  if (s.empty()) return WideString();
  if (IsWindows95() && codePage != kShiftJis) {
    WideString result;
    (void)ConvertMultiByteToUnicode(codePage, s, result);
    return result;
  }
  // Shift_JIS text is composed as it is read: か and a separate voiced mark
  // never come out of the code page, only が.
  const pf::DWORD flags = codePage == kShiftJis ? pf::MB_PRECOMPOSED : 0;
  const int length = static_cast<int>(s.size());
  // No code page gives more UTF-16 units than it has bytes, so one call into
  // a buffer that long does what a size query and a fill do; should one ever
  // give more, the query is made after all.
  WideString result(s.size(), u'\0');
  int written = pf::MultiByteToWideChar(codePage, flags, s.data(), length, result.data(), length);
  if (written == 0 && pf::GetLastError() == pf::ERROR_INSUFFICIENT_BUFFER) {
    const int n = pf::MultiByteToWideChar(codePage, flags, s.data(), length, nullptr, 0);
    if (n <= 0) return WideString();
    result.assign(static_cast<std::size_t>(n), u'\0');
    written = pf::MultiByteToWideChar(codePage, flags, s.data(), length, result.data(), n);
  }
  result.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  return result;
}

namespace {

// A buffer size that holds the code page form of `units` UTF-16 units and the
// terminator in most texts (every text, for the code pages without shift
// states), or 0 when the code page is not known.
int LikelyAnsiSize(std::uint32_t codePage, std::size_t units) {
  pf::CPINFO info{};
  if (!pf::GetCPInfo(codePage, &info)) return 0;
  const long long perUnit = codePage == kUtf8 ? 3 : std::max<long long>(info.MaxCharSize, 2);
  const long long bound = perUnit * static_cast<long long>(units) + 8;
  return bound > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bound);
}

}  // namespace

ByteString UTF16ToAnsi(const WideString& text, std::uint32_t codePage) {
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  if (text.empty()) return ByteString();
  if (IsWindows95() && codePage != kShiftJis) {
    ByteString result;
    (void)ConvertUnicodeToMultiByte(codePage, text, result);
    return result;
  }
  // Shift_JIS output composes first, so that a letter and a combining voiced
  // mark become the one character the code page has for them.
  const pf::DWORD flags = codePage == kShiftJis ? pf::WC_COMPOSITECHECK : 0;
  const auto convert = [&](std::string& bytes) {
    return pf::WideCharToMultiByte(codePage, flags, text.c_str(), -1, bytes.data(),
                                   static_cast<int>(bytes.size()), nullptr, nullptr);
  };
  // The text goes over zero-terminated: a U+0000 inside it ends the output.
  // The count includes the zero byte the call writes after the text.
  // Where the size query fails (the ISO-2022 code pages on Windows 2000),
  // the buffer is estimated.
  const auto estimate = [&] {
    const auto u = static_cast<long long>(text.size());
    const long long bound = 5 * u + 4 - u / 2;
    return bound > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bound);
  };
  std::string bytes;
  int written = 0;
  if (IsWindows2000() && IsIso2022(codePage)) {
    bytes.resize(static_cast<std::size_t>(estimate()));
    written = convert(bytes);
  } else {
    // One call into a buffer of the likely size does what a size query and a
    // fill do; the query is made only when the text needs more.
    bytes.resize(static_cast<std::size_t>(LikelyAnsiSize(codePage, text.size())));
    written = bytes.empty() ? 0 : convert(bytes);
    if (written == 0 && (bytes.empty() || pf::GetLastError() == pf::ERROR_INSUFFICIENT_BUFFER)) {
      int size =
          pf::WideCharToMultiByte(codePage, flags, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
      if (size == 0) size = estimate();
      bytes.assign(size > 1 ? static_cast<std::size_t>(size) : 0, '\0');
      written = bytes.empty() ? 0 : convert(bytes);
    }
  }
  bytes.resize(written > 0 ? static_cast<std::size_t>(written - 1) : 0);
  if (bytes.capacity() > 2 * bytes.size() + 64) bytes.shrink_to_fit();
  const bool utf = codePage == kUtf7 || codePage == kUtf8;
  return Tagged(std::move(bytes), utf ? codePage : TuProcessDefaultCodePage());
}

ByteString UTF32ToAnsi(const UCS4String& codePoints, std::uint32_t codePage) {
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  return UTF16ToAnsi(UTF32ToUTF16(codePoints), codePage);
}

UCS4String AnsiToUTF32(const ByteString& s, std::uint32_t codePage) {
  if (codePage == 0) codePage = TuGetCodePage(s);
  return UTF16ToUTF32(AnsiToUTF16(s, codePage));
}

ByteString AnsiToUTF8(const ByteString& s, std::uint32_t codePage) {
  if (codePage == 0) codePage = TuGetCodePage(s);
  if (codePage == kUtf8) return s;
  if (IsWindows95()) {
    ByteString result;
    (void)ConvertString(codePage, kUtf8, s, result);
    return result;
  }
  ByteString result = UTF16ToAnsi(AnsiToUTF16(s, codePage), kUtf8);
  result.setTag(static_cast<std::uint16_t>(kUtf8));
  return result;
}

ByteString UTF8ToAnsi(const ByteString& s, std::uint32_t codePage) {
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  if (codePage == kUtf8) return s;
  if (IsWindows95()) {
    ByteString result;
    (void)ConvertString(kUtf8, codePage, s, result);
    return result;
  }
  return UTF16ToAnsi(AnsiToUTF16(s, kUtf8), codePage);
}

WideString UTF8ToUTF16(const ByteString& s) {
  if (IsWindows95()) {
    WideString result;
    (void)ConvertMultiByteToUnicode(kUtf8, s, result);
    return result;
  }
  return AnsiToUTF16(s, kUtf8);
}

ByteString UTF16ToUTF8(const WideString& text) {
  if (IsWindows95()) {
    ByteString result;
    (void)ConvertUnicodeToMultiByte(kUtf8, text, result);
    return result;
  }
  return UTF16ToAnsi(text, kUtf8);
}

// --- The codec -----------------------------------------------------------------

namespace {

// Bytes of the sequence a byte 0xC0..0xFD starts.
constexpr int SequenceLength(unsigned b) {
  return b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : b < 0xFC ? 5 : 6;
}

// 0xFE and 0xFF start no sequence; each stands for one character that
// cannot be known, the replacement character.
constexpr std::uint32_t kUnknown = 0xFFFD;

// Takes the sequence at p[i] by the rules above and calls put(value) for
// the element it gives, if any; returns where the next one starts.
template <typename Put>
std::size_t DecodeOne(const unsigned char* p, std::size_t n, std::size_t i, Put put) {
  const unsigned b = p[i];
  if (b < 0x80) {
    put(b);
    return i + 1;
  }
  if (b < 0xC0) return i + 1;  // a continuation byte where a sequence should start
  if (b >= 0xFE) {
    put(kUnknown);
    return i + 1;
  }
  const int k = SequenceLength(b);
  if (i + static_cast<std::size_t>(k) > n) return i + 1;  // runs past the end: the rest is read byte by byte
  std::uint32_t v = b & ((1u << (7 - k)) - 1);
  for (int j = 1; j < k; ++j) v = (v << 6) | (p[i + static_cast<std::size_t>(j)] & 0x3Fu);
  put(v);
  return i + static_cast<std::size_t>(k);
}

// Calls put(value) for each element the bytes decode to. The platform's
// UTF-8 kernel takes the runs of ASCII and well-formed two- and three-byte
// sequences, which decode the same under these rules as under the strict
// ones; runs(p, n) hands such a run on and returns the bytes it took.
template <typename Put, typename Runs>
void DecodeUtf8(const unsigned char* p, std::size_t n, Put put, Runs runs) {
  std::size_t i = 0;
  while (i < n) {
    i += runs(p + i, n - i);
    if (i < n) i = DecodeOne(p, n, i, put);
  }
}

// Without branches, so that the count of a whole text vectorizes.
constexpr int EncodedLength(std::uint32_t v) {
  return v >= 0x80000000u ? 0
                          : 1 + (v >= 0x80) + (v >= 0x800) + (v >= 0x10000) + (v >= 0x200000) +
                                (v >= 0x4000000);
}

// The kernel's runs are decoded into and encoded from a buffer this size
// on the stack, then widened or copied.
constexpr std::size_t kStage = 256;

}  // namespace

UCS4String UTF8ToUTF32(const ByteString& s) {
  if (s.empty()) return UCS4String();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t count = 0;
  DecodeUtf8(p, s.size(), [&](std::uint32_t) { ++count; },
             [&](const unsigned char* q, std::size_t m) {
               const pf::Utf8Progress run = pf::CountUtf8Run(q, m);
               count += run.written;
               return run.read;
             });
  UCS4String out(count + 1, 0);
  std::size_t k = 0;
  DecodeUtf8(p, s.size(), [&](std::uint32_t v) { out[k++] = v; },
             [&](const unsigned char* q, std::size_t m) {
               std::size_t taken = 0;
               while (taken < m) {
                 char16_t units[kStage];
                 const pf::Utf8Progress run =
                     pf::DecodeUtf8Run(q + taken, std::min(m - taken, kStage), units);
                 if (run.read == 0) break;  // a stop, or a sequence the stage's end cut
                 for (std::size_t j = 0; j < run.written; ++j) out[k + j] = units[j];
                 k += run.written;
                 taken += run.read;
               }
               return taken;
             });
  return out;
}

ByteString UTF32ToUTF8(const UCS4String& codePoints) {
  if (codePoints.empty()) return ByteString();
  // The last element is the terminator, whatever it holds.
  const std::size_t n = codePoints.size() - 1;
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) total += static_cast<std::size_t>(EncodedLength(codePoints[i]));
  std::string out(total, '\0');
  char* q = out.data();
  static constexpr unsigned char kLead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  std::size_t i = 0;
  while (i < n) {
    // Values from 0x10000 up go to the kernel as a surrogate, which stops
    // it there like a real one; the loop below takes both.
    const std::size_t m = std::min(n - i, kStage);
    char16_t units[kStage];
    for (std::size_t j = 0; j < m; ++j) {
      const std::uint32_t v = codePoints[i + j];
      units[j] = static_cast<char16_t>(v < 0x10000 ? v : 0xD800);
    }
    std::uint8_t bytes[3 * kStage];
    const pf::Utf8Progress run = pf::EncodeUtf8Run(units, m, bytes);
    std::memcpy(q, bytes, run.written);
    q += run.written;
    i += run.read;
    if (run.read == m) continue;
    std::uint32_t v = codePoints[i++];
    const int k = EncodedLength(v);
    for (int j = k - 1; j >= 1; --j) {
      q[j] = static_cast<char>(0x80 | (v & 0x3F));
      v >>= 6;
    }
    if (k > 0) q[0] = static_cast<char>(kLead[k] | v);
    q += k;
  }
  return ByteString(out);
}

ByteString CodePointToUTF8(std::uint32_t codePoint) { return UTF32ToUTF8({codePoint, 0}); }
