// UTF-7 (65000). Written here rather than on ICU's converter for two
// Windows habits: a byte above 7F decodes to the unit of the same value
// (A1 C1 gives U+00A1 U+00C1) instead of failing, and every base64 run ends
// with '-', even where the next character would not need it.
#include <string>

#include "platform/posix/stream_codecs.h"

namespace quornel::platform::detail {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(std::uint8_t b) {
  if (b >= 'A' && b <= 'Z') return b - 'A';
  if (b >= 'a' && b <= 'z') return b - 'a' + 26;
  if (b >= '0' && b <= '9') return b - '0' + 52;
  if (b == '+') return 62;
  if (b == '/') return 63;
  return -1;
}

class Utf7Decoder final : public Decoder {
 public:
  explicit Utf7Decoder(bool strict) : strict_(strict) {}

  bool Feed(std::string_view bytes, bool last, std::u16string& out) override {
    for (const char c : bytes) {
      if (!Take(static_cast<std::uint8_t>(c), out)) return false;
      // Between characters outside a base64 run, or inside one where the
      // bits so far have all gone into units.
      const bool atRest = !in_base64_ || (!just_opened_ && nbits_ == 0);
      since_rest_ = atRest ? 0 : since_rest_ + 1;
    }
    if (last && in_base64_) return CloseRun();
    return true;
  }
  std::size_t Held() const override { return since_rest_; }

 private:
  bool Take(std::uint8_t b, std::u16string& out) {
    if (in_base64_) {
      if (const int v = Base64Value(b); v >= 0) {
        bits_ = (bits_ << 6 | static_cast<std::uint32_t>(v)) & 0xFFFFFF;
        nbits_ += 6;
        if (nbits_ >= 16) {
          nbits_ -= 16;
          out.push_back(static_cast<char16_t>(bits_ >> nbits_));
        }
        just_opened_ = false;
        return true;
      }
      const bool opened = just_opened_;
      if (!CloseRun()) return false;
      if (b == '-') {
        if (opened) out.push_back(u'+');  // "+-" is the plus sign
        return true;
      }
    }
    if (b == '+') {
      in_base64_ = just_opened_ = true;
      bits_ = 0;
      nbits_ = 0;
    } else if (b >= 0x80 && strict_) {
      return false;
    } else {
      out.push_back(b);
    }
    return true;
  }

  // Leftover bits must be fewer than six and all zero; Windows drops them
  // either way, only the strict decoder objects.
  bool CloseRun() {
    const bool clean = nbits_ < 6 && (bits_ & ((1u << nbits_) - 1)) == 0;
    in_base64_ = just_opened_ = false;
    bits_ = 0;
    nbits_ = 0;
    return clean || !strict_;
  }

  bool strict_;
  bool in_base64_ = false;
  bool just_opened_ = false;
  std::uint32_t bits_ = 0;
  int nbits_ = 0;
  std::size_t since_rest_ = 0;  // bytes since the decoder last stood between characters
};

// Written directly: the characters of RFC 2152's set D, the white space and,
// as Windows writes it, the zero unit (a 00 byte, not "+AAA-"); the optional
// set O (!"#$%&*;<=>@[]^_`{|}) goes in base64, as the RFC advises for mail,
// so the text survives gateways that mangle them.
bool Direct(char16_t u) {
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
  switch (u) {
    case '\'': case '(': case ')': case ',': case '-': case '.': case '/': case ':': case '?':
    case ' ': case '\t': case '\r': case '\n': case u'\0':
      return true;
    default:
      return false;
  }
}

class Utf7Encoder final : public Encoder {
 public:
  bool Feed(std::u16string_view units, bool last, std::string& out) override {
    for (const char16_t u : units) {
      if (Direct(u) || u == '+') {
        CloseRun(out);
        out += u == '+' ? "+-" : std::string(1, static_cast<char>(u));
        continue;
      }
      if (!in_base64_) {
        out.push_back('+');
        in_base64_ = true;
      }
      bits_ = (bits_ << 16 | u) & 0x3FFFFF;
      nbits_ += 16;
      while (nbits_ >= 6) {
        nbits_ -= 6;
        out.push_back(kBase64[(bits_ >> nbits_) & 0x3F]);
      }
    }
    if (last) CloseRun(out);
    return true;
  }

  bool UsedDefault() const override { return false; }

 private:
  void CloseRun(std::string& out) {
    if (!in_base64_) return;
    if (nbits_ > 0) out.push_back(kBase64[(bits_ << (6 - nbits_)) & 0x3F]);
    out.push_back('-');
    in_base64_ = false;
    bits_ = 0;
    nbits_ = 0;
  }

  bool in_base64_ = false;
  std::uint32_t bits_ = 0;
  int nbits_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> MakeUtf7Decoder(bool strict) { return std::make_unique<Utf7Decoder>(strict); }
std::unique_ptr<Encoder> MakeUtf7Encoder() { return std::make_unique<Utf7Encoder>(); }

}  // namespace quornel::platform::detail
