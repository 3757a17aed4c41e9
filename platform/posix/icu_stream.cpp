// HZ (52936) and GB18030 (54936) on ICU's converters, which keep their
// state (HZ's ~{ ~} mode, a partial four-byte sequence) between calls as a
// stream needs. ICU has no converter under Windows' numbers; "HZ" and
// "gb18030" carry the same mappings for the characters a Japanese user
// meets (～ FF5E is A1 AB in both; 〜 301C and − 2212 are four-byte
// sequences in GB18030 and missing from HZ, so they become '?').
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <string>

#include "platform/posix/icu_converter.h"
#include "platform/posix/stream_codecs.h"

namespace quornel::platform::detail {
namespace {

// Undecodable bytes become U+FFFD (ICU's substitute, which we keep: these
// code pages have no default unit of their own in the vendor files), or
// stop a strict decoder.
class IcuDecoder final : public Decoder {
 public:
  IcuDecoder(Converter c, bool strict) : c_(std::move(c)), strict_(strict) {
    UErrorCode error = U_ZERO_ERROR;
    if (strict_) ucnv_setToUCallBack(c_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  }

  // ICU's HZ drops a pair or an escape cut short by the end of the text
  // without a word, even with the stop callback (it keeps the byte where
  // ucnv_toUCountPending does not look), so the HZ syntax is followed here
  // to tell; such an end is one undecodable sequence.
  bool Feed(std::string_view bytes, bool last, std::u16string& out) override {
    if (hz_) hz_tail_.Track(bytes);
    if (!Convert(bytes, last, out)) return false;
    if (last && hz_ && hz_tail_.Cut()) {
      if (strict_) return false;
      out.push_back(u'\uFFFD');
    }
    return true;
  }
  std::size_t Held() const override {
    if (hz_) return hz_tail_.Cut() ? 1 : 0;
    UErrorCode error = U_ZERO_ERROR;
    const int32_t pending = ucnv_toUCountPending(c_.get(), &error);
    return U_SUCCESS(error) && pending > 0 ? static_cast<std::size_t>(pending) : 0;
  }

 private:
  // Whether HZ text stops inside an escape ("~" alone) or inside a pair of
  // GB mode; new lines end a pair, as ICU reads them.
  struct HzTail {
    bool gb = false, tilde = false, lead = false;
    void Track(std::string_view bytes) {
      for (const char ch : bytes) {
        if (tilde) {
          tilde = false;
          if (ch == '{' || ch == '}') {
            gb = ch == '{';
            lead = false;
          }
        } else if (ch == '~' && !lead) {
          tilde = true;
        } else if (gb) {
          lead = ch == '\n' || ch == '\r' ? false : !lead;
        }
      }
    }
    [[nodiscard]] bool Cut() const { return tilde || (gb && lead); }
  };

  bool Convert(std::string_view bytes, bool flush, std::u16string& out) {
    const char* source = bytes.data();
    const char* const end = source + bytes.size();
    UChar buffer[256];
    for (;;) {
      UChar* target = buffer;
      UErrorCode error = U_ZERO_ERROR;
      ucnv_toUnicode(c_.get(), &target, buffer + 256, &source, end, nullptr, flush, &error);
      out.append(buffer, target);
      if (error == U_BUFFER_OVERFLOW_ERROR) continue;
      return U_SUCCESS(error);
    }
  }

  Converter c_;
  bool strict_;
  bool hz_ = [this] {
    UErrorCode error = U_ZERO_ERROR;
    return std::string_view(ucnv_getName(c_.get(), &error)) == "HZ";
  }();
  HzTail hz_tail_;
};

// Records that the substitution callback ran, then lets ICU write the
// default bytes in the right mode (after ~} in HZ).
void SubstituteAndRecord(const void* context, UConverterFromUnicodeArgs* args, const UChar* units,
                         int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                         UErrorCode* error) {
  if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
    *const_cast<bool*>(static_cast<const bool*>(context)) = true;
  }
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, codePoint, reason, error);
}

class IcuEncoder final : public Encoder {
 public:
  IcuEncoder(Converter c, bool strict, LPCSTR defaultChar) : c_(std::move(c)) {
    UErrorCode error = U_ZERO_ERROR;
    if (strict) {
      ucnv_setFromUCallBack(c_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    } else {
      ucnv_setFromUCallBack(c_.get(), SubstituteAndRecord, &used_default_, nullptr, nullptr, &error);
    }
    hz_ = std::string_view(ucnv_getName(c_.get(), &error)) == "HZ";
    const char* sub = defaultChar != nullptr && defaultChar[0] != 0 ? defaultChar : "?";
    ucnv_setSubstChars(c_.get(), sub, sub[1] != 0 && defaultChar != nullptr ? 2 : 1, &error);
    if (U_FAILURE(error)) {  // a default ICU cannot take: fall back to '?'
      error = U_ZERO_ERROR;
      ucnv_setSubstChars(c_.get(), "?", 1, &error);
    }
  }

  bool Feed(std::u16string_view units, bool last, std::string& out) override {
    const UChar* source = units.data();
    const UChar* const end = source + units.size();
    char buffer[512];
    for (;;) {
      char* target = buffer;
      UErrorCode error = U_ZERO_ERROR;
      ucnv_fromUnicode(c_.get(), &target, buffer + sizeof buffer, &source, end, nullptr, last, &error);
      std::string_view written(buffer, static_cast<std::size_t>(target - buffer));
      // ICU's HZ opens its output with a needless "~}" (leave GB mode, in
      // which it never was); Windows does not write it.
      if (!started_ && !written.empty()) {
        started_ = true;
        if (hz_ && written.substr(0, 2) == "~}") {
          written.remove_prefix(2);
        }
      }
      if (hz_) TrackHzMode(written);
      out.append(written);
      if (error == U_BUFFER_OVERFLOW_ERROR) continue;
      // ICU's HZ leaves the text in GB mode at its end; Windows closes it
      // with "~}", so what follows starts in ASCII.
      if (last && hz_ && hz_gb_) {
        out += "~}";
        hz_gb_ = false;
        ucnv_resetFromUnicode(c_.get());
        started_ = false;
      }
      return U_SUCCESS(error);
    }
  }

  bool UsedDefault() const override { return used_default_; }

 private:
  // Follows ~{ and ~} through the bytes HZ wrote, which may split an
  // escape or a GB pair between two chunks. In GB mode bytes come in pairs
  // and only a '~' in the first place begins an escape (a trail byte may be
  // 7E); in ASCII mode "~~" is a tilde.
  void TrackHzMode(std::string_view written) {
    for (const char b : written) {
      if (hz_tilde_) {
        hz_tilde_ = false;
        if (b == '{') hz_gb_ = true;
        else if (b == '}') hz_gb_ = false;
      } else if (hz_trail_) {
        hz_trail_ = false;
      } else if (b == '~') {
        hz_tilde_ = true;
      } else if (hz_gb_) {
        hz_trail_ = true;
      }
    }
  }

  Converter c_;
  bool used_default_ = false;
  bool started_ = false;
  bool hz_ = false;
  bool hz_gb_ = false;
  bool hz_tilde_ = false;
  bool hz_trail_ = false;
};

}  // namespace

bool HasNamedConverters() { return true; }

std::unique_ptr<Decoder> MakeNamedDecoder(const char* icuName, bool strict) {
  Converter c = OpenConverter(icuName);
  if (c == nullptr) return nullptr;
  return std::make_unique<IcuDecoder>(std::move(c), strict);
}

std::unique_ptr<Encoder> MakeNamedEncoder(const char* icuName, bool strict, LPCSTR defaultChar) {
  Converter c = OpenConverter(icuName);
  if (c == nullptr) return nullptr;
  return std::make_unique<IcuEncoder>(std::move(c), strict, defaultChar);
}

}  // namespace quornel::platform::detail
