// Decoders and encoders that keep their state between pieces, over the
// system's whole-buffer MultiByteToWideChar and WideCharToMultiByte: each
// holds back what a piece ends inside (a lead byte, a sequence begun, a high
// surrogate) and converts the rest as a whole, so that any cutting of a text
// gives what converting it at once gives.
//
// The stateful code pages (ISO-2022-JP and -KR, HZ, UTF-7) carry a shift
// state the system's calls do not hand back: their text is held back to the
// end of its last line, where it stands in its initial state again (a line
// break is ASCII, which every one of them writes in the initial state; a
// shift left open across a line is ill-formed in all of them). A line is
// thus the longest stretch such a decoder holds.
// windows_api.h comes first: it sets the system's headers apart from ours.
#include "platform/win32/windows_api.h"

#include <memory>
#include <string>
#include <string_view>

#include "platform/code_page_stream.h"
#include "platform/unicode_text.h"

namespace quornel::platform {

namespace {

enum class Kind { kSingle, kDouble, kUtf8, kGb18030, kStateful };

bool IsStateful(UINT codePage) {
  switch (codePage) {
    case 50220: case 50221: case 50222: case 50225: case 50227: case 50229: case 52936: case 65000:
      return true;
    default:
      return false;
  }
}

Kind KindOf(UINT codePage, const ::CPINFO& info) {
  if (codePage == CP_UTF8) return Kind::kUtf8;
  if (codePage == 54936) return Kind::kGb18030;
  if (IsStateful(codePage)) return Kind::kStateful;
  return info.MaxCharSize >= 2 ? Kind::kDouble : Kind::kSingle;
}

// MB_ERR_INVALID_CHARS and WC_ERR_INVALID_CHARS are refused by the system
// for the stateful code pages (and for UTF-7): they convert without them.
DWORD SystemFlags(UINT codePage, DWORD flags, DWORD strictFlag) {
  return IsStateful(codePage) ? flags & ~strictFlag : flags;
}

bool Known(UINT codePage, ::CPINFO& info) {
  if (codePage == CP_UTF8 || codePage == CP_UTF7) {
    info = {};
    info.MaxCharSize = codePage == CP_UTF8 ? 4 : 5;
    return true;
  }
  return ::GetCPInfo(codePage, &info) != 0;
}

class PageDecoder final : public Decoder {
 public:
  PageDecoder(UINT codePage, DWORD flags, Kind kind, const ::CPINFO& info)
      : codePage_(codePage), flags_(SystemFlags(codePage, flags, MB_ERR_INVALID_CHARS)), kind_(kind) {
    for (UINT i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
      for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) lead_[b] = true;
    }
  }

  bool Feed(std::string_view bytes, bool last, std::u16string& out) override {
    if (spent_) return false;
    pending_.append(bytes);
    const std::size_t whole = last ? pending_.size() : Complete();
    if (whole == 0) return true;
    const int length = static_cast<int>(whole);
    const int size = ::MultiByteToWideChar(codePage_, flags_, pending_.data(), length, nullptr, 0);
    if (size <= 0) {
      spent_ = true;
      return false;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    const int written = ::MultiByteToWideChar(codePage_, flags_, pending_.data(), length,
                                              win32::SystemText(out.data() + start), size);
    out.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
    pending_.erase(0, whole);
    if (written <= 0) spent_ = true;
    return written > 0;
  }

  std::size_t Held() const override { return pending_.size(); }

 private:
  // How many of the pending bytes end on a character's end.
  std::size_t Complete() const {
    const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(pending_[i]); };
    const std::size_t n = pending_.size();
    switch (kind_) {
      case Kind::kSingle:
        return n;
      case Kind::kDouble: {
        std::size_t i = 0;
        while (i < n) {
          const std::size_t length = lead_[byte(i)] ? 2 : 1;
          if (i + length > n) break;
          i += length;
        }
        return i;
      }
      case Kind::kGb18030: {
        std::size_t i = 0;
        while (i < n) {
          std::size_t length = 1;
          if (byte(i) >= 0x81 && byte(i) <= 0xFE) {
            if (i + 1 >= n) break;
            length = byte(i + 1) >= 0x30 && byte(i + 1) <= 0x39 ? 4 : 2;
          }
          if (i + length > n) break;
          i += length;
        }
        return i;
      }
      case Kind::kUtf8: {
        // A lead byte among the last three whose sequence goes past the end.
        for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
          const unsigned char b = byte(n - back);
          if (b < 0x80) return n;
          if (b < 0xC0) continue;  // a continuation byte
          const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
          return length > back ? n - back : n;
        }
        return n;
      }
      case Kind::kStateful: {
        const std::size_t newline = pending_.rfind('\n');
        return newline == std::string::npos ? 0 : newline + 1;
      }
    }
    return n;
  }

  UINT codePage_;
  DWORD flags_;
  Kind kind_;
  bool lead_[256] = {};
  std::string pending_;
  bool spent_ = false;
};

class PageEncoder final : public Encoder {
 public:
  PageEncoder(UINT codePage, DWORD flags, LPCSTR defaultChar, Kind kind)
      : codePage_(codePage), flags_(SystemFlags(codePage, flags, WC_ERR_INVALID_CHARS)),
        defaultChar_(defaultChar != nullptr ? std::string(defaultChar) : std::string()),
        hasDefault_(defaultChar != nullptr), kind_(kind) {}

  bool Feed(std::u16string_view units, bool last, std::string& out) override {
    pending_.append(units);
    std::size_t whole = pending_.size();
    if (!last) {
      if (kind_ == Kind::kStateful) {
        const std::size_t newline = pending_.rfind(u'\n');
        whole = newline == std::u16string::npos ? 0 : newline + 1;
      } else if (whole > 0 && IsHighSurrogate(pending_[whole - 1])) {
        --whole;
      }
    }
    if (whole == 0) return true;
    const bool ok = Convert(std::u16string_view(pending_).substr(0, whole), out);
    pending_.erase(0, whole);
    return ok;
  }

  bool UsedDefault() const override { return usedDefault_; }

 private:
  bool Convert(std::u16string_view text, std::string& out) {
    const int length = static_cast<int>(text.size());
    // UTF-7 and UTF-8 take neither a default character nor the question.
    const bool asks = codePage_ != CP_UTF8 && codePage_ != CP_UTF7;
    const char* with = asks && hasDefault_ ? defaultChar_.c_str() : nullptr;
    ::BOOL used = FALSE;
    ::BOOL* usedOut = asks ? &used : nullptr;
    const auto* source = win32::SystemText(text.data());
    int size = ::WideCharToMultiByte(codePage_, flags_, source, length, nullptr, 0, with, usedOut);
    if (size <= 0 && usedOut != nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
      usedOut = nullptr;  // a code page that cannot say (the stateful ones)
      size = ::WideCharToMultiByte(codePage_, flags_, source, length, nullptr, 0, with, nullptr);
    }
    if (size <= 0) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    used = FALSE;
    const int written =
        ::WideCharToMultiByte(codePage_, flags_, source, length, out.data() + start, size, with, usedOut);
    out.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
    usedDefault_ = usedDefault_ || used != FALSE;
    return written > 0;
  }

  UINT codePage_;
  DWORD flags_;
  std::string defaultChar_;
  bool hasDefault_;
  Kind kind_;
  std::u16string pending_;
  bool usedDefault_ = false;
};

}  // namespace

std::unique_ptr<Decoder> MakeDecoder(UINT codePage, DWORD flags) {
  ::CPINFO info{};
  if ((flags & ~(MB_ERR_INVALID_CHARS | MB_PRECOMPOSED)) != 0) {
    ::SetLastError(ERROR_INVALID_FLAGS);
    return nullptr;
  }
  if (codePage == CP_ACP) codePage = ::GetACP();
  if (codePage == CP_OEMCP) codePage = ::GetOEMCP();
  if (!Known(codePage, info)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return std::make_unique<PageDecoder>(codePage, flags, KindOf(codePage, info), info);
}

std::unique_ptr<Encoder> MakeEncoder(UINT codePage, DWORD flags, LPCSTR defaultChar) {
  ::CPINFO info{};
  if (codePage == CP_ACP) codePage = ::GetACP();
  if (codePage == CP_OEMCP) codePage = ::GetOEMCP();
  if (!Known(codePage, info)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (defaultChar != nullptr && (codePage == CP_UTF8 || codePage == CP_UTF7)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return std::make_unique<PageEncoder>(codePage, flags, defaultChar, KindOf(codePage, info));
}

// The per-byte tables are the POSIX backend's, made from its own code page
// tables; here every code page is read through the system's calls.
std::unique_ptr<ByteCharacters> CodePageByteCharacters(UINT) { return nullptr; }

}  // namespace quornel::platform
