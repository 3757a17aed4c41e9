#include "engine/codec/text_codec.h"

#include "engine/codec/codec_messages.h"
#include "engine/codec/utf16_units.h"
#include "platform/unicode_text.h"

namespace quornel::engine {

using detail::Hex;
using detail::kUnitBlock;
using detail::ReadUnitRuns;
using platform::IsHighSurrogate;
using platform::IsLowSurrogate;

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
  // A block the run stopped in is taken a unit at a time to its end
  // (`slowUntil`) before blocks are tried again, so no block is read twice.
  std::size_t o = size;
  if (out.size() < o + bytes.size() / 2 + 1) out.resize(o + bytes.size() / 2 + 1);
  std::size_t slowUntil = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    if (highSurrogate_ == 0 && i >= slowUntil) {
      const std::size_t run =
          ReadUnitRuns(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i,
                       (bytes.size() - i) / 2, bigEndian_, out.data() + o);
      i += 2 * run;
      o += run;
      slowUntil = i + 2 * kUnitBlock;
      if (i + 1 >= bytes.size()) break;
    }
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    const char16_t u = static_cast<char16_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
    const std::uint64_t at = offset_ + i;
    if (highSurrogate_ != 0) {
      if (!IsLowSurrogate(u)) {
        size = o;
        return Fail("unpaired surrogate " + Hex(highSurrogate_), highOffset_, highOffset_ + 2, error);
      }
      out[o++] = highSurrogate_;
      out[o++] = u;
      highSurrogate_ = 0;
      continue;
    }
    if (u == 0 && !allowNul_) {
      size = o;
      return Fail("NUL character", at, at + 2, error);
    }
    if (IsHighSurrogate(u)) {
      highSurrogate_ = u;
      highOffset_ = at;
    } else if (IsLowSurrogate(u)) {
      size = o;
      return Fail("unpaired surrogate " + Hex(u), at, at + 2, error);
    } else {
      out[o++] = u;
    }
  }
  size = o;
  pending_ = std::string(bytes.substr(i));
  offset_ += i;
  return true;
}

}  // namespace quornel::engine
