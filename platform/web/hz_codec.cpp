// HZ (52936): ASCII, and GB 2312 in seven bits between "~{" and "~}", with
// "~~" for a tilde and "~" before a line break to join two lines; read and
// written as the native build does, which is ICU's "HZ" converter and what
// platform/posix/icu_stream.cpp adds to it. The pairs are 936's rows A1-FD,
// columns A1-FE, with the high bits cleared.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/code_page_stream.h"
#include "platform/web/chinese_codecs.h"
#include "tables/codepages/codepage_table.h"
#include "tables/gb18030/gb18030_data.h"
#include "tables/gb18030/gb18030_table.h"

namespace quornel::platform::web {
namespace {

using codepages::CodePageTable;

const CodePageTable& Cp936() {
  static const CodePageTable& table = *codepages::FindCodePageTable(936);
  return table;
}

constexpr bool IsHzLead(std::uint8_t b) { return b >= 0x21 && b <= 0x7D; }
constexpr bool IsHzTrail(std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }

// Whether the text so far stops inside an escape ("~" alone) or inside a
// pair of GB mode, as the native build judges the end of a text: it follows
// the bytes on its own, counting a line break as no part of a pair, and its
// verdict, not the converter's state, says whether the end is cut short.
struct HzTail {
  bool gb = false, tilde = false, lead = false;

  void Track(std::uint8_t b) {
    if (tilde) {
      tilde = false;
      if (b == '{' || b == '}') {
        gb = b == '{';
        lead = false;
      }
    } else if (b == '~' && !lead) {
      tilde = true;
    } else if (gb) {
      lead = b == '\n' || b == '\r' ? false : !lead;
    }
  }
  [[nodiscard]] bool Cut() const { return tilde || (gb && lead); }

  // Track over a piece, skipping what leaves the state as it is: between
  // escapes, in ASCII mode all but a tilde, in GB mode a line break or a
  // lead byte other than a tilde with the byte after it.
  void TrackAll(const std::uint8_t* s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
      if (!tilde && !lead) {
        if (!gb) {
          const void* at = std::memchr(s + i, '~', n - i);
          if (at == nullptr) return;
          i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - s);
        } else {
          while (i < n && s[i] != '~') {
            if (s[i] == '\n' || s[i] == '\r') {
              ++i;
            } else if (i + 1 < n) {
              i += 2;
            } else {
              break;
            }
          }
          if (i == n) return;
        }
      }
      Track(s[i++]);
    }
  }
};

class HzDecoder final : public Decoder {
 public:
  explicit HzDecoder(bool strict) : strict_(strict) {}

  bool Feed(std::string_view bytes, bool last, std::u16string& out) override {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    tail_.TrackAll(s, bytes.size());
    // One unit a byte at most, and one for the end.
    const std::size_t base = out.size();
    out.resize(base + bytes.size() + 1);
    char16_t* w = out.data() + base;
    bool ok = Run(s, bytes.size(), w);
    // The converter forgets a tilde or a lead byte the text ends with; the
    // end is one bad sequence when the tail says it was cut short.
    if (ok && last) {
      state_ = gb_ ? kGb : kAscii;
      if (tail_.Cut()) ok = Bad(w);
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return ok;
  }

  std::size_t Held() const override { return tail_.Cut() ? 1 : 0; }

 private:
  enum State : std::uint8_t { kAscii, kGb, kTilde, kLead };

  bool Run(const std::uint8_t* s, std::size_t n, char16_t*& w) {
    for (std::size_t i = 0; i < n;) {
      if (state_ == kGb) {
        // Most of GB mode: whole pairs ('~' is no lead byte).
        while (i + 1 < n && IsHzLead(s[i]) && IsHzTrail(s[i + 1])) {
          *w++ = cp936_.DecodePair(s[i] | 0x80, s[i + 1] | 0x80);
          after_escape_ = false;
          i += 2;
        }
        if (i == n) return true;
      }
      const std::uint8_t b = s[i];
      switch (state_) {
        case kAscii:
          // Most of a text: ASCII between the escapes.
          if (s[i] < 0x80 && s[i] != '~') {
            do {
              *w++ = s[i++];
            } while (i < n && s[i] < 0x80 && s[i] != '~');
            after_escape_ = false;
            if (i == n) return true;
          }
          if (s[i] == '~') {
            state_ = kTilde;
          } else if (!Bad(w)) {
            return false;
          }
          ++i;
          break;
        case kGb:
          if (b == '~') {
            state_ = kTilde;
          } else {
            lead_ = b;
            state_ = kLead;
          }
          ++i;
          break;
        case kLead:
          state_ = kGb;
          if (IsHzLead(lead_) && IsHzTrail(b)) {
            *w++ = cp936_.DecodePair(lead_ | 0x80, b | 0x80);
            after_escape_ = false;
            ++i;
          } else {
            // A bad pair: its second byte is read again when it could begin
            // a pair or an escape.
            if (!Bad(w)) return false;
            if (!IsHzTrail(b)) ++i;
          }
          break;
        case kTilde:
          state_ = gb_ ? kGb : kAscii;
          if (b == '~') {
            *w++ = u'~';
            after_escape_ = false;
          } else if (b == '{' || b == '}') {
            gb_ = b == '{';
            state_ = gb_ ? kGb : kAscii;
            // Two escapes in a row leave an empty stretch, which the
            // converter takes for bad input; the mode changes all the same.
            if (after_escape_) {
              if (!Bad(w)) return false;
            } else {
              after_escape_ = true;
            }
          } else if (b != '\n') {
            // A bad escape: the byte after the tilde goes with it unless it
            // could begin something in the mode (ASCII, or a pair's byte).
            if (!Bad(w)) return false;
            if (gb_ ? IsHzTrail(b) : b < 0x80) break;
          }
          ++i;
          break;
      }
    }
    return true;
  }

  bool Bad(char16_t*& w) {
    if (strict_) return false;
    *w++ = u'\uFFFD';
    after_escape_ = false;
    return true;
  }

  const CodePageTable& cp936_ = Cp936();
  bool strict_;
  State state_ = kAscii;
  bool gb_ = false;  // the mode the last escape chose
  bool after_escape_ = false;
  std::uint8_t lead_ = 0;
  HzTail tail_;
};

bool IsSilent(char32_t c) {
  const auto* it = std::upper_bound(std::begin(gb18030::kHzSilent), std::end(gb18030::kHzSilent), c,
                                    [](char32_t x, const gb18030::CodePointRange& r) { return x < r.first; });
  return it != std::begin(gb18030::kHzSilent) && c <= (it - 1)->last;
}

// The encoder writes what ICU's does and then what the native build changes:
// ICU's opening "~}" (it starts in neither mode) is left out, and a text
// that ends in GB mode is closed with "~}" and the next starts afresh.
class HzEncoder final : public Encoder {
 public:
  explicit HzEncoder(LPCSTR defaultChar) : substitute_(SubstituteBytes(defaultChar)[0]) {}

  bool Feed(std::u16string_view units, bool last, std::string& out) override {
    // "~}", a substitute, "~{" and a pair: six bytes a unit at most.
    const std::size_t base = out.size();
    out.resize(base + 6 * units.size() + 8);
    char* const start = out.data() + base;
    char* w = start;
    for (const char16_t u : units) {
      if (high_ != 0) {
        const char16_t high = high_;
        high_ = 0;
        if (u >= 0xDC00 && u <= 0xDFFF) {
          w = PutUnmapped(0x10000 + ((high - 0xD800u) << 10 | (u - 0xDC00u)), w);
          continue;
        }
        w = PutUnmapped(high, w);
      }
      w = Put(u, w);
    }
    // A high surrogate left at the end takes the default character, but
    // ICU forgets one that waited for a piece and got an empty last one.
    if (last && high_ != 0) {
      if (!units.empty()) w = PutUnmapped(high_, w);
      high_ = 0;
    }
    Track(start, w);
    if (last && written_.gb) {
      *w++ = '~';
      *w++ = '}';
      written_.gb = false;
      mode_ = kNeither;
      started_ = false;
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return true;
  }

  bool UsedDefault() const override { return used_; }

 private:
  enum Mode : std::uint8_t { kNeither, kAscii, kGb };

  char* Put(char16_t u, char* w) {
    if (u == '~') {  // in either mode
      *w++ = '~';
      *w++ = '~';
      started_ = true;
      return w;
    }
    if (u < 0x80) {
      w = Switch(kAscii, w);
      *w++ = static_cast<char>(u);
      return w;
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      if (u <= 0xDBFF) {
        high_ = u;
        return w;
      }
      return PutUnmapped(u, w);
    }
    const std::uint16_t listed = cp936_.Encode(u);
    const auto lead = static_cast<std::uint8_t>(listed >> 8);
    const auto trail = static_cast<std::uint8_t>(listed & 0xFF);
    if (lead >= 0xA1 && lead <= 0xFD && trail >= 0xA1 && trail <= 0xFE && cp936_.DecodePair(lead, trail) == u) {
      w = Switch(kGb, w);
      *w++ = static_cast<char>(lead & 0x7F);
      *w++ = static_cast<char>(trail & 0x7F);
      return w;
    }
    return PutUnmapped(u, w);
  }

  // A code point HZ lacks: the default character, in ASCII mode when the
  // text was in GB mode; but ICU writes nothing at all for a few it counts
  // as ignorable, though it still reports the default character used.
  char* PutUnmapped(char32_t c, char* w) {
    used_ = true;
    if (IsSilent(c)) return w;
    if (mode_ == kGb) w = Switch(kAscii, w);
    *w++ = substitute_;
    started_ = true;
    return w;
  }

  char* Switch(Mode mode, char* w) {
    if (mode_ != mode) {
      // The "~}" that opens the text is left out.
      if (mode == kGb || started_) {
        *w++ = '~';
        *w++ = mode == kGb ? '{' : '}';
      }
      mode_ = mode;
    }
    started_ = true;
    return w;
  }

  // The native build judges by the bytes written whether the text ended in
  // GB mode. They tell the mode but for a default character '~', which it
  // takes for the start of an escape; so with that one it reads them.
  void Track(const char* from, const char* to) {
    if (substitute_ != '~') {
      written_.gb = mode_ == kGb;
      return;
    }
    for (; from != to; ++from) {
      const char b = *from;
      if (written_.tilde) {
        written_.tilde = false;
        if (b == '{') written_.gb = true;
        else if (b == '}') written_.gb = false;
      } else if (written_.trail) {
        written_.trail = false;
      } else if (b == '~') {
        written_.tilde = true;
      } else if (written_.gb) {
        written_.trail = true;
      }
    }
  }

  const CodePageTable& cp936_ = Cp936();
  char substitute_;
  Mode mode_ = kNeither;
  bool started_ = false;  // whether anything was written since the start
  char16_t high_ = 0;
  bool used_ = false;
  struct {
    bool gb = false, tilde = false, trail = false;
  } written_;
};

}  // namespace

std::unique_ptr<Decoder> MakeHzDecoder(bool strict) { return std::make_unique<HzDecoder>(strict); }

std::unique_ptr<Encoder> MakeHzEncoder(LPCSTR defaultChar) { return std::make_unique<HzEncoder>(defaultChar); }

}  // namespace quornel::platform::web
