#include "engine/codec/text_codec.h"

#include <cstring>

#include "platform/utf8_kernel.h"
#include "platform/utf8_rules.h"

namespace quornel::engine {

// Strict UTF-8, by the rules of platform/utf8_rules.h; a fault is reported
// at the offset of the sequence it is in. The kernel takes the runs of one-
// to three-byte characters; what stops it (a four-byte character, a fault,
// a character the piece's end cuts) is looked at here, a character at a time.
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
  const auto fail = [&](const char* what, std::size_t at, std::size_t length) {
    size = o;
    return Fail(what, offset_ + at, offset_ + at + length, error);
  };
  std::size_t i = 0;
  while (i < n) {
    const platform::Utf8Progress run = platform::DecodeUtf8Run(s + i, n - i, out.data() + o);
    if (const void* zero = allowNul_ ? nullptr : std::memchr(s + i, 0, run.read); zero != nullptr) {
      // The text before the NUL stays decoded, as it was a character at a time.
      const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - s);
      for (; i < at; ++i) o += (s[i] & 0xC0) != 0x80;
      return fail("NUL character", at, 1);
    }
    i += run.read;
    o += run.written;
    if (i >= n) break;
    const platform::Utf8Sequence sequence = platform::ReadUtf8Sequence(s + i, n - i);
    if (sequence.IllFormed()) return fail("ill-formed UTF-8", i, sequence.prefix);
    if (sequence.Cut()) {  // the character goes on in the next piece
      size = o;
      pending_ = std::string(bytes.substr(i));
      offset_ += i;
      return true;
    }
    const char32_t c = sequence.value;
    // The kernel takes all ASCII, so no NUL comes this way; if one did, the
    // rules would let it through.
    if (c == 0 && !allowNul_) return fail("NUL character", i, 1);
    if (c < 0x10000) {
      out[o++] = static_cast<char16_t>(c);
    } else {
      out[o++] = static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10));
      out[o++] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
    i += sequence.length;
  }
  size = o;
  offset_ += n;
  return true;
}

}  // namespace quornel::engine
