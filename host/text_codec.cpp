#include "host/text_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/unicode_text.h"
#include "platform/code_page_stream.h"
#include "platform/utf8_kernel.h"
#include "platform/winapi.h"

namespace quornel::host {

namespace pf = quornel::platform;

namespace {

using platform::IsHighSurrogate;
using platform::IsLowSurrogate;

std::string AtOffset(const std::string& what, std::uint64_t offset) {
  return what + " at byte offset " + std::to_string(offset);
}

std::string Hex(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

#if defined(__x86_64__)
#define QUORNEL_UNIT_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define QUORNEL_UNIT_CLONES
#endif

// UTF-16 units from bytes in either order, a block of 64 at a time, into
// `dst`; stops before the first block that holds U+0000 or a surrogate,
// which the caller takes a unit at a time. Returns the units copied. The
// loops are plain so the compiler vectorizes them, once for each processor
// level below (x86-64-v4 has AVX-512BW, v3 AVX2, the default SSE2), and
// the loader picks the one this processor runs. Other processors get the
// compiler's one version for their baseline (Advanced SIMD on aarch64).
template <bool kBigEndian>
std::size_t ReadUnitBlocks(const std::uint8_t* bytes, std::size_t units, char16_t* dst) {
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= units; i += kBlock) {
    char16_t block[kBlock];
    unsigned stop = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      const unsigned a = bytes[2 * (i + k)], b = bytes[2 * (i + k) + 1];
      const auto u = static_cast<char16_t>(kBigEndian ? (a << 8 | b) : (b << 8 | a));
      block[k] = u;
      stop |= static_cast<unsigned>(u == 0) | static_cast<unsigned>((u & 0xF800) == 0xD800);
    }
    if (stop != 0) break;
    std::memcpy(dst + i, block, sizeof block);
  }
  return i;
}

QUORNEL_UNIT_CLONES std::size_t ReadUnitRuns(const std::uint8_t* bytes, std::size_t units,
                                             bool bigEndian, char16_t* dst) {
  return bigEndian ? ReadUnitBlocks<true>(bytes, units, dst)
                   : ReadUnitBlocks<false>(bytes, units, dst);
}

template <bool kBigEndian>
void WriteUnitBytes(const char16_t* units, std::size_t n, std::uint8_t* dst) {
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned u = units[k];
    dst[2 * k] = static_cast<std::uint8_t>(kBigEndian ? u >> 8 : u);
    dst[2 * k + 1] = static_cast<std::uint8_t>(kBigEndian ? u : u >> 8);
  }
}

QUORNEL_UNIT_CLONES void WriteUnitsVectorized(const char16_t* units, std::size_t n, bool bigEndian,
                                              std::uint8_t* dst) {
  if (bigEndian) {
    WriteUnitBytes<true>(units, n, dst);
  } else {
    WriteUnitBytes<false>(units, n, dst);
  }
}

// Whether `text` holds a surrogate, 16 units a test where SSE2 is there.
bool HasSurrogate(std::u16string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i range = _mm_set1_epi16(static_cast<short>(0xD800));
  for (; i + 16 <= text.size(); i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(text.data() + i);
    const __m128i a = _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(at), mask), range);
    const __m128i b = _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(at + 1), mask), range);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) return true;
  }
#endif
  for (; i < text.size(); ++i) {
    if ((text[i] & 0xF800) == 0xD800) return true;
  }
  return false;
}

// The bytes of `text` in the order asked for, two a unit.
void WriteUnits(std::u16string_view text, bool bigEndian, std::uint8_t* dst) {
  WriteUnitsVectorized(text.data(), text.size(), bigEndian, dst);
}

}  // namespace

std::optional<Encoding> ParseEncoding(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "utf-8" || lower == "utf8") return Encoding::Utf8;
  if (lower == "utf-16" || lower == "utf16") return Encoding::Utf16;
  if (lower == "utf-16le" || lower == "utf16le") return Encoding::Utf16LE;
  if (lower == "utf-16be" || lower == "utf16be") return Encoding::Utf16BE;
  if (lower == "ansi") return Encoding::Ansi;
  return std::nullopt;
}

Decoder::Decoder(Encoding encoding, std::uint32_t codePage)
    : encoding_(encoding), codePage_(codePage), bigEndian_(encoding == Encoding::Utf16BE) {
  if (encoding == Encoding::Ansi || encoding == Encoding::CodePage) {
    page_ = pf::MakeDecoder(codePage, pf::MB_ERR_INVALID_CHARS);
    locator_ = pf::MakeDecoder(codePage, pf::MB_ERR_INVALID_CHARS);
  }
}

Decoder::~Decoder() = default;

bool Decoder::Feed(std::string_view bytes, std::u16string& out, std::string& error) {
  std::size_t size = out.size();
  const bool ok = FeedInto(bytes, out, size, error);
  out.resize(size);
  return ok;
}

bool Decoder::Finish(std::u16string& out, std::string& error) {
  std::size_t size = out.size();
  const bool ok = FinishInto(out, size, error);
  out.resize(size);
  return ok;
}

bool Decoder::FeedInto(std::string_view bytes, std::u16string& buffer, std::size_t& size,
                       std::string& error) {
  switch (encoding_) {
    case Encoding::Utf8:
      return FeedUtf8(bytes, buffer, size, error);
    case Encoding::Utf16:
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
      return FeedUtf16(bytes, buffer, size, error);
    case Encoding::Ansi:
    case Encoding::CodePage:
      return FeedCodePage(bytes, false, buffer, size, error);
  }
  return false;
}

bool Decoder::FinishInto(std::u16string& buffer, std::size_t& size, std::string& error) {
  if (encoding_ == Encoding::Ansi || encoding_ == Encoding::CodePage) {
    return FeedCodePage({}, true, buffer, size, error);
  }
  if (highSurrogate_ != 0) {
    error = AtOffset("unpaired surrogate " + Hex(highSurrogate_), highOffset_);
    return false;
  }
  if (!pending_.empty()) {
    error = AtOffset(encoding_ == Encoding::Utf8 ? "ill-formed UTF-8 (the input ends inside a character)"
                                                 : "odd number of bytes in UTF-16 input",
                     offset_);
    return false;
  }
  return true;
}

// The bytes of a character begun in the last piece, then the new ones; the
// joined bytes live in `joined` when there were any.
std::string_view Decoder::TakePending(std::string_view bytes, std::string& joined) {
  if (pending_.empty()) return bytes;
  joined.reserve(pending_.size() + bytes.size());
  joined.append(pending_).append(bytes);
  pending_.clear();
  return joined;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// The kernel takes the runs of one- to three-byte characters; what stops it
// (a four-byte character, a fault, a character the piece's end cuts) is
// looked at here, a character at a time.
bool Decoder::FeedUtf8(std::string_view bytes, std::u16string& out, std::size_t& size,
                       std::string& error) {
  std::string joined;
  bytes = TakePending(bytes, joined);
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  // No more units than bytes: written in place, the buffer grown (never
  // cleared) when it is short.
  std::size_t o = size;
  if (out.size() < o + n) out.resize(o + n);
  const auto fail = [&](const char* what, std::size_t at) {
    size = o;
    error = AtOffset(what, offset_ + at);
    return false;
  };
  std::size_t i = 0;
  while (i < n) {
    const platform::Utf8Progress run = platform::DecodeUtf8Run(s + i, n - i, out.data() + o);
    if (const void* zero = std::memchr(s + i, 0, run.read); zero != nullptr) {
      // The text before the NUL stays decoded, as it was a character at a time.
      const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - s);
      for (; i < at; ++i) o += (s[i] & 0xC0) != 0x80;
      return fail("NUL character", at);
    }
    i += run.read;
    o += run.written;
    if (i >= n) break;
    const unsigned b0 = s[i];
    std::size_t length = 0;
    char32_t c = 0;
    unsigned low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
      c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      c = b0 & 0x0F;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      c = b0 & 0x07;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    } else {
      return fail("ill-formed UTF-8", i);
    }
    std::size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      const unsigned b = s[i + k];
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return fail("ill-formed UTF-8", i);
      c = (c << 6) | (b & 0x3F);
    }
    if (k < length) {  // the character goes on in the next piece
      size = o;
      pending_ = std::string(bytes.substr(i));
      offset_ += i;
      return true;
    }
    if (c < 0x10000) {
      out[o++] = static_cast<char16_t>(c);
    } else {
      out[o++] = static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10));
      out[o++] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
    i += length;
  }
  size = o;
  offset_ += n;
  return true;
}

bool Decoder::FeedUtf16(std::string_view bytes, std::u16string& out, std::size_t& size,
                        std::string& error) {
  std::string joined;
  bytes = TakePending(bytes, joined);
  std::size_t i = 0;
  if (!started_) {
    if (bytes.size() < 2) {
      pending_ = std::string(bytes);
      return true;
    }
    started_ = true;
    if (encoding_ == Encoding::Utf16) {
      if (bytes.starts_with("\xFF\xFE")) {
        i = 2;
      } else if (bytes.starts_with("\xFE\xFF")) {
        i = 2;
        bigEndian_ = true;
      }
    }
  }
  // Whole blocks without U+0000 or surrogates go at once; the rest, and
  // a pair held over from the last piece, a unit at a time below.
  std::size_t o = size;
  if (out.size() < o + bytes.size() / 2 + 1) out.resize(o + bytes.size() / 2 + 1);
  for (; i + 1 < bytes.size(); i += 2) {
    if (highSurrogate_ == 0) {
      const std::size_t run =
          ReadUnitRuns(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i,
                       (bytes.size() - i) / 2, bigEndian_, out.data() + o);
      i += 2 * run;
      o += run;
      if (i + 1 >= bytes.size()) break;
    }
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    const char16_t u = static_cast<char16_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
    const std::uint64_t at = offset_ + i;
    if (highSurrogate_ != 0) {
      if (!IsLowSurrogate(u)) {
        size = o;
        error = AtOffset("unpaired surrogate " + Hex(highSurrogate_), highOffset_);
        return false;
      }
      out[o++] = highSurrogate_;
      out[o++] = u;
      highSurrogate_ = 0;
      continue;
    }
    if (u == 0) {
      size = o;
      error = AtOffset("NUL character", at);
      return false;
    }
    if (IsHighSurrogate(u)) {
      highSurrogate_ = u;
      highOffset_ = at;
    } else if (IsLowSurrogate(u)) {
      size = o;
      error = AtOffset("unpaired surrogate " + Hex(u), at);
      return false;
    } else {
      out[o++] = u;
    }
  }
  size = o;
  pending_ = std::string(bytes.substr(i));
  offset_ += i;
  return true;
}

// The platform decoder says only that a piece failed, not where; the error
// is found again by replaying from a state known to be good.
bool Decoder::FeedCodePage(std::string_view bytes, bool last, std::u16string& out,
                           std::size_t& size, std::string& error) {
  out.resize(size);  // the platform's decoders append
  const bool ok = FeedCodePageAppending(bytes, last, out, error);
  size = out.size();
  return ok;
}

bool Decoder::FeedCodePageAppending(std::string_view bytes, bool last, std::u16string& out,
                                    std::string& error) {
  if (page_ == nullptr) {
    error = "code page " + std::to_string(codePage_) + " cannot be read";
    return false;
  }
  // The locator gets all it has not had but the last few bytes: a failure
  // may lie in a character begun in them (the longest is an escape sequence
  // and a pair), and the replay must start before it. replay_ so stays
  // about one read long.
  constexpr std::size_t kKeep = 16;
  if (replay_.size() > kKeep) {
    const std::size_t give = replay_.size() - kKeep;
    scratch_.clear();
    (void)locator_->Feed(std::string_view(replay_).substr(0, give), false, scratch_);
    replay_.erase(0, give);
    replayOffset_ += give;
    restOffset_ = replayOffset_ - locator_->Held();
  }
  replay_.append(bytes);
  const std::size_t start = out.size();
  if (page_->Feed(bytes, last, out) &&
      std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), u'\0') == out.end()) {
    return true;
  }
  out.resize(start);
  error = LocateCodePageError(last);
  return false;
}

// Feeds the locator the bytes the converter failed on one at a time. The
// trouble starts where the decoder last stood between characters (after a
// whole character or escape sequence), which depends on the bytes alone,
// not on how they came in pieces.
std::string Decoder::LocateCodePageError(bool last) {
  const std::string where = "code page " + std::to_string(codePage_);
  std::uint64_t boundary = restOffset_;
  std::u16string units;
  const auto step = [&](std::string_view bytes, bool end, std::uint64_t next) -> std::string {
    units.clear();
    if (!locator_->Feed(bytes, end, units)) {
      return AtOffset(end ? "ill-formed input in " + where + " (the input ends inside a character)"
                          : "ill-formed input in " + where,
                      boundary);
    }
    if (units.find(u'\0') != std::u16string::npos) return AtOffset("NUL character", boundary);
    if (locator_->Held() == 0) boundary = next;
    return {};
  };
  for (std::size_t i = 0; i < replay_.size(); ++i) {
    std::string found = step(std::string_view(replay_).substr(i, 1), false, replayOffset_ + i + 1);
    if (!found.empty()) return found;
  }
  if (last) {
    std::string found = step({}, true, boundary);
    if (!found.empty()) return found;
  }
  return "cannot decode the input in " + where;  // the replay disagrees: not expected
}

Encoder::Encoder(Encoding encoding, std::uint32_t codePage)
    : encoding_(encoding), codePage_(codePage) {
  // No flags: best fit and the default character, as WideCharToMultiByte
  // writes for a Windows program, rather than a refusal of the whole run.
  if (encoding == Encoding::Ansi || encoding == Encoding::CodePage) {
    page_ = pf::MakeEncoder(codePage, 0);
  }
}

Encoder::~Encoder() = default;

bool Encoder::Encode(std::u16string_view text, std::string& out, std::string& error) {
  std::string_view bytes;
  const bool ok = Encode(text, bytes, error);
  out.append(bytes);  // on failure, what came before the fault
  return ok;
}

bool Encoder::Encode(std::u16string_view text, std::string_view& bytes, std::string& error) {
  // The buffer only grows, so a steady run of pieces clears no memory.
  const auto room = [&](std::size_t need) {
    if (buffer_.size() < need) buffer_.resize(need);
    return reinterpret_cast<std::uint8_t*>(buffer_.data());
  };
  std::size_t o = 0;
  switch (encoding_) {
    case Encoding::Utf8: {
      // Three bytes a unit at most, and one more for a pair begun in the
      // last piece. The kernel takes the runs without surrogates; the halves
      // of a pair come here.
      std::uint8_t* const d = room(3 * text.size() + 1);
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (highSurrogate_ == 0) {
          const platform::Utf8Progress run =
              platform::EncodeUtf8Run(text.data() + i, text.size() - i, d + o);
          i += run.read;
          o += run.written;
          if (i >= text.size()) break;
        }
        char32_t c = text[i];
        if (highSurrogate_ != 0) {
          if (!IsLowSurrogate(c)) {
            error = "the output holds an unpaired surrogate " + Hex(highSurrogate_) +
                    ", which UTF-8 cannot carry; use --output-encoding utf-16";
            bytes = std::string_view(buffer_.data(), o);
            return false;
          }
          c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
          highSurrogate_ = 0;
          d[o++] = static_cast<std::uint8_t>(0xF0 | c >> 18);
          d[o++] = static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F));
          d[o++] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
          d[o++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        } else if (IsHighSurrogate(c)) {
          highSurrogate_ = static_cast<char16_t>(c);
        } else {
          error = "the output holds an unpaired surrogate " + Hex(c) +
                  ", which UTF-8 cannot carry; use --output-encoding utf-16";
          bytes = std::string_view(buffer_.data(), o);
          return false;
        }
      }
      break;
    }
    case Encoding::Utf16:
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      std::uint8_t* const d = room(2 * text.size() + 2);
      if (!started_ && encoding_ == Encoding::Utf16) {
        d[o++] = 0xFF;
        d[o++] = 0xFE;
      }
      WriteUnits(text, encoding_ == Encoding::Utf16BE, d + o);
      o += 2 * text.size();
      break;
    }
    case Encoding::Ansi:
    case Encoding::CodePage:
      buffer_.clear();
      if (!EncodeCodePage(text, false, buffer_, error)) {
        bytes = buffer_;
        return false;
      }
      o = buffer_.size();
      break;
  }
  started_ = true;
  written_ += text.size();
  bytes = std::string_view(buffer_.data(), o);
  return true;
}

bool Encoder::Finish(std::string& out, std::string& error) {
  if (encoding_ == Encoding::Ansi || encoding_ == Encoding::CodePage) {
    return EncodeCodePage({}, true, out, error);
  }
  if (!started_ && encoding_ == Encoding::Utf16) {
    out.append("\xFF\xFE");
    started_ = true;
  }
  if (highSurrogate_ != 0) {
    error = "the output ends with an unpaired surrogate " + Hex(highSurrogate_) +
            ", which UTF-8 cannot carry; use --output-encoding utf-16";
    return false;
  }
  return true;
}

// `last` also takes a stateful code page back to its initial state
// (ESC ( B), as a text on its own must end.
bool Encoder::EncodeCodePage(std::u16string_view text, bool last, std::string& out,
                             std::string& error) {
  if (page_ == nullptr) {
    error = "code page " + std::to_string(codePage_) + " cannot be written";
    return false;
  }
  if (!page_->Feed(text, last, out)) {
    error = "cannot encode the output in code page " + std::to_string(codePage_);
    return false;
  }
  CountSubstitutes(text, last);
  return true;
}

// A byte-table encoder counts its BMP substitutes itself, on the way;
// others only say whether they ever used the default character, and
// best-fit look-alikes (U+301C as 0x8160 in 932) are not counted by them at
// all, so each character is tried once on its own: what does not come back
// as itself is a substitute. A text holds few distinct characters, so the
// answers are kept. Surrogates are always counted here, a pair as one
// character.
void Encoder::CountSubstitutes(std::u16string_view text, bool last) {
  const bool bmpCounted = page_->CountsSubstitutes();
  if (bmpCounted) {
    pageSubstitutes_ = page_->Substitutes();
    if (countHigh_ == 0 && !HasSurrogate(text)) return;
  }
  std::u16string joined;
  if (countHigh_ != 0) {
    joined.push_back(countHigh_);
    joined.append(text);
    text = joined;
    countHigh_ = 0;
  }
  if (!last && !text.empty() && IsHighSurrogate(text.back())) {
    countHigh_ = text.back();
    text.remove_suffix(1);
  }
  if (bmpKnown_ == nullptr) {
    bmpKnown_ = std::make_unique<std::array<std::int8_t, 0x10000>>();
    bmpKnown_->fill(-1);
    asciiAsItself_ = true;
    for (char16_t u = 0; u < 0x80; ++u) {
      (*bmpKnown_)[u] = WrittenAsItself(std::u16string_view(&u, 1)) ? 1 : 0;
      asciiAsItself_ = asciiAsItself_ && (*bmpKnown_)[u] == 1;
    }
  }
  // Locals in the loop: the answers are bytes, which may alias anything,
  // so members would be read again after every store.
  std::int8_t* const known = bmpKnown_->data();
  const bool asciiAsItself = asciiAsItself_;
  const char16_t* const units = text.data();
  const std::size_t n = text.size();
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Runs of ASCII, 16 or 4 units at a time, where the code page writes
    // all of ASCII as itself (as nearly every one does).
    if (asciiAsItself) {
#if defined(__SSE2__)
      const __m128i top = _mm_set1_epi16(static_cast<short>(0xFF80));
      while (i + 16 <= n) {
        const auto* at = reinterpret_cast<const __m128i*>(units + i);
        const __m128i wide = _mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(wide, top), _mm_setzero_si128())) !=
            0xFFFF) {
          break;
        }
        i += 16;
      }
#endif
      std::uint64_t four;
      while (i + 4 <= n && (std::memcpy(&four, units + i, 8), (four & 0xFF80FF80FF80FF80ull) == 0)) {
        i += 4;
      }
      if (i >= n) break;
    }
    const char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(units[i + 1])) {
      const char32_t c = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      auto [at, inserted] = supplementaryKnown_.try_emplace(c, false);
      if (inserted) at->second = WrittenAsItself(text.substr(i, 2));
      if (!at->second) ++count;
      ++i;
      continue;
    }
    if (bmpCounted && (u & 0xF800) != 0xD800) continue;
    std::int8_t answer = known[u];
    if (answer < 0) answer = known[u] = WrittenAsItself(text.substr(i, 1)) ? 1 : 0;
    count += answer == 0;
  }
  substitutes_ += count;
}

bool Encoder::WrittenAsItself(std::u16string_view character) {
  if (IsHighSurrogate(character[0]) && character.size() == 1) return false;
  if (IsLowSurrogate(character[0])) return false;
  char bytes[32];
  const int length = static_cast<int>(character.size());
  const int n = pf::WideCharToMultiByte(codePage_, 0, character.data(), length, bytes,
                                        sizeof bytes, nullptr, nullptr);
  if (n <= 0) return false;
  char16_t back[8];
  const int m = pf::MultiByteToWideChar(codePage_, 0, bytes, n, back, 8);
  return m == length && std::u16string_view(back, static_cast<std::size_t>(m)) == character;
}

}  // namespace quornel::host
