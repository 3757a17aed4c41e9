// GB18030 (54936): ASCII, 936's pairs but for the few GB18030 reads
// otherwise, and a four-byte sequence for every other code point, read and
// written as ICU's "gb18030" converter does in the native build.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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

namespace gb = gb18030;
using codepages::CodePageTable;

constexpr char32_t kNone = 0xFFFFFFFF;

const CodePageTable& Cp936() {
  static const CodePageTable& table = *codepages::FindCodePageTable(936);
  return table;
}

constexpr bool IsLead(std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsPairTrail(std::uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
constexpr bool IsDigit(std::uint8_t b) { return b >= 0x30 && b <= 0x39; }
constexpr bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The lead bytes of the pairs GB18030 reads otherwise than 936: only these
// pay for the search.
constexpr std::array<bool, 256> kOverriddenLead = [] {
  std::array<bool, 256> leads{};
  for (const gb::PairOverride& o : gb::kPairOverrides) leads[o.bytes >> 8] = true;
  return leads;
}();

template <std::size_t N>
const gb::PairOverride* FindOverride(const gb::PairOverride (&list)[N], std::uint16_t key, bool byUnit) {
  const auto keyOf = [byUnit](const gb::PairOverride& o) -> std::uint16_t { return byUnit ? o.unit : o.bytes; };
  const auto* it = std::lower_bound(std::begin(list), std::end(list), key,
                                    [&](const gb::PairOverride& o, std::uint16_t k) { return keyOf(o) < k; });
  return it != std::end(list) && keyOf(*it) == key ? it : nullptr;
}

char16_t DecodePair(const CodePageTable& cp936, std::uint8_t lead, std::uint8_t trail) {
  if (kOverriddenLead[lead]) {
    if (const auto* o = FindOverride(gb::kPairOverrides, static_cast<std::uint16_t>(lead << 8 | trail), false)) {
      return o->unit;
    }
  }
  return cp936.DecodePair(lead, trail);
}

// The code point of a four-byte sequence's pointer, or kNone: the pointers
// after the BMP's and before U+10000's, and those after U+10FFFF's, stand
// for nothing.
char32_t FromPointer(std::uint32_t pointer) {
  if (pointer < gb::kBmpPointers) {
    const auto* run = std::upper_bound(std::begin(gb::kRunsByPointer), std::end(gb::kRunsByPointer), pointer,
                                       [](std::uint32_t p, const gb::FourByteRun& r) { return p < r.pointer; }) - 1;
    return run->first + (pointer - run->pointer);
  }
  if (pointer >= gb::kSupplementaryPointer && pointer - gb::kSupplementaryPointer < 0x100000) {
    return 0x10000 + (pointer - gb::kSupplementaryPointer);
  }
  return kNone;
}

// What the bytes at hand begin: a character of `size` bytes, a bad
// sequence of `size` bytes (one U+FFFD), or one cut short.
struct Step {
  enum Kind : std::uint8_t { kChar, kBad, kShort } kind;
  std::uint8_t size;
  char32_t c;
};

// `n` is at least 1. A bad sequence is as short as ICU makes it: a pair
// whose second byte is ASCII (81 20) loses only its lead, the ASCII byte
// being read again, while FF goes with it; a four-byte sequence broken in
// its third or fourth byte loses only its first, and the rest is read again
// (81 30 20: U+FFFD, '0', ' '); one well formed but standing for nothing
// (85 30 81 30) is a single bad sequence.
Step Read(const CodePageTable& cp936, const std::uint8_t* s, std::size_t n) {
  const std::uint8_t lead = s[0];
  if (lead < 0x80) return {Step::kChar, 1, lead};
  if (!IsLead(lead)) return {Step::kBad, 1, 0};  // 80 and FF
  if (n < 2) return {Step::kShort, 0, 0};
  const std::uint8_t second = s[1];
  if (IsPairTrail(second)) return {Step::kChar, 2, DecodePair(cp936, lead, second)};
  if (!IsDigit(second)) return {Step::kBad, static_cast<std::uint8_t>(second > 0x7F ? 2 : 1), 0};
  if (n < 3) return {Step::kShort, 0, 0};
  if (!IsLead(s[2])) return {Step::kBad, 1, 0};
  if (n < 4) return {Step::kShort, 0, 0};
  if (!IsDigit(s[3])) return {Step::kBad, 1, 0};
  const std::uint32_t pointer = ((lead - 0x81u) * 10 + (second - 0x30u)) * 1260 + (s[2] - 0x81u) * 10 + (s[3] - 0x30u);
  const char32_t c = FromPointer(pointer);
  if (c == kNone) return {Step::kBad, 4, 0};
  return {Step::kChar, 4, c};
}

class Gb18030Decoder final : public Decoder {
 public:
  explicit Gb18030Decoder(bool strict) : strict_(strict) {}

  bool Feed(std::string_view bytes, bool last, std::u16string& out) override {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    // A step writes at most one unit a byte (two for four bytes).
    const std::size_t base = out.size();
    out.resize(base + held_ + n);
    char16_t* w = out.data() + base;
    const bool ok = Run(s, n, last, w);
    out.resize(static_cast<std::size_t>(w - out.data()));
    return ok;
  }

  std::size_t Held() const override { return held_; }

 private:
  bool Run(const std::uint8_t* s, std::size_t n, bool last, char16_t*& w) {
    std::size_t i = 0;
    // A sequence begun in an earlier piece, completed from this one's first
    // bytes; when it turns out bad, the bytes after its first are read again.
    while (held_ > 0) {
      std::uint8_t window[4];
      std::copy(pending_, pending_ + held_, window);
      const std::size_t take = std::min<std::size_t>(4 - held_, n - i);
      std::copy(s + i, s + i + take, window + held_);
      const std::size_t size = held_ + take;
      Step step = Read(cp936_, window, size);
      if (step.kind == Step::kShort) {
        if (!last) {  // still short: the whole piece went into it
          std::copy(window, window + size, pending_);
          held_ = size;
          return true;
        }
        step = {Step::kBad, static_cast<std::uint8_t>(size), 0};
      }
      if (!Put(step, w)) return false;
      if (step.size >= held_) {
        i += step.size - held_;
        held_ = 0;
      } else {
        std::copy(pending_ + step.size, pending_ + held_, pending_);
        held_ -= step.size;
      }
    }
    while (i < n) {
      const std::uint8_t b = s[i];
      if (b < 0x80) {
        *w++ = b;
        ++i;
        continue;
      }
      // Most of a Chinese text is pairs: they skip the general reading.
      if (i + 1 < n && IsLead(b) && IsPairTrail(s[i + 1])) {
        *w++ = DecodePair(cp936_, b, s[i + 1]);
        i += 2;
        continue;
      }
      Step step = Read(cp936_, s + i, n - i);
      if (step.kind == Step::kShort) {
        if (!last) {
          std::copy(s + i, s + n, pending_);
          held_ = n - i;
          return true;
        }
        step = {Step::kBad, static_cast<std::uint8_t>(n - i), 0};  // cut short by the end
      }
      if (!Put(step, w)) return false;
      i += step.size;
    }
    return true;
  }

  bool Put(const Step& step, char16_t*& w) const {
    if (step.kind == Step::kBad) {
      if (strict_) return false;
      *w++ = u'\uFFFD';
    } else if (step.c < 0x10000) {
      *w++ = static_cast<char16_t>(step.c);
    } else {
      *w++ = static_cast<char16_t>(0xD7C0 + (step.c >> 10));
      *w++ = static_cast<char16_t>(0xDC00 | (step.c & 0x3FF));
    }
    return true;
  }

  const CodePageTable& cp936_ = Cp936();
  bool strict_;
  std::uint8_t pending_[3] = {};
  std::size_t held_ = 0;
};

char* PutFour(std::uint32_t pointer, char* w) {
  w[3] = static_cast<char>(0x30 + pointer % 10);
  pointer /= 10;
  w[2] = static_cast<char>(0x81 + pointer % 126);
  pointer /= 126;
  w[1] = static_cast<char>(0x30 + pointer % 10);
  w[0] = static_cast<char>(0x81 + pointer / 10);
  return w + 4;
}

class Gb18030Encoder final : public Encoder {
 public:
  Gb18030Encoder(bool strict, LPCSTR defaultChar) : strict_(strict), substitute_(SubstituteBytes(defaultChar)) {}

  bool Feed(std::u16string_view units, bool last, std::string& out) override {
    // Four bytes a unit at most, and the default character for a high
    // surrogate held from the last piece or left at the end.
    const std::size_t base = out.size();
    out.resize(base + 4 * units.size() + 4);
    char* w = out.data() + base;
    const bool ok = Run(units, last, w);
    out.resize(static_cast<std::size_t>(w - out.data()));
    return ok;
  }

  bool UsedDefault() const override { return used_; }

 private:
  bool Run(std::u16string_view units, bool last, char*& w) {
    for (const char16_t u : units) {
      if (high_ != 0) {
        const char16_t high = high_;
        high_ = 0;
        if (IsLow(u)) {
          w = PutFour(gb::kSupplementaryPointer + ((high - 0xD800u) << 10 | (u - 0xDC00u)), w);
          continue;
        }
        if (!Substitute(w)) return false;
      }
      if (u < 0x80) {
        *w++ = static_cast<char>(u);
      } else if (IsHigh(u)) {
        high_ = u;  // the next unit, maybe the next piece's first, tells
      } else if (IsLow(u)) {
        if (!Substitute(w)) return false;
      } else {
        w = PutBmp(u, w);
      }
    }
    if (last && high_ != 0) {
      high_ = 0;
      return Substitute(w);
    }
    return true;
  }

  // The pair 936 writes when GB18030 reads it back as `u`, the pair listed
  // for `u`, or else its four-byte form.
  char* PutBmp(char16_t u, char* w) const {
    const std::uint16_t listed = cp936_.Encode(u);
    const auto lead = static_cast<std::uint8_t>(listed >> 8);
    const auto trail = static_cast<std::uint8_t>(listed & 0xFF);
    std::uint16_t pair = 0;
    if (IsLead(lead) && IsPairTrail(trail) && DecodePair(cp936_, lead, trail) == u) {
      pair = listed;
    } else if (const auto* o = FindOverride(gb::kPairsByUnit, u, true)) {
      pair = o->bytes;
    }
    if (pair != 0) {
      *w++ = static_cast<char>(pair >> 8);
      *w++ = static_cast<char>(pair & 0xFF);
      return w;
    }
    const auto* run = std::upper_bound(std::begin(gb::kRunsByUnit), std::end(gb::kRunsByUnit), u,
                                       [](char16_t c, const gb::FourByteRun& r) { return c < r.first; }) - 1;
    return PutFour(run->pointer + static_cast<std::uint32_t>(u - run->first), w);
  }

  // An unpaired surrogate: the default character, or the end of a strict
  // encoder.
  bool Substitute(char*& w) {
    if (strict_) return false;
    w = std::copy(substitute_.begin(), substitute_.end(), w);
    used_ = true;
    return true;
  }

  const CodePageTable& cp936_ = Cp936();
  bool strict_;
  std::string substitute_;
  char16_t high_ = 0;
  bool used_ = false;
};

}  // namespace

std::unique_ptr<Decoder> MakeGb18030Decoder(bool strict) { return std::make_unique<Gb18030Decoder>(strict); }

std::unique_ptr<Encoder> MakeGb18030Encoder(bool strict, LPCSTR defaultChar) {
  return std::make_unique<Gb18030Encoder>(strict, defaultChar);
}

}  // namespace quornel::platform::web
