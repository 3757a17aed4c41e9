// The Decoder's front: construction, the calls, and the end of the input.
// Each encoding's reading is in a file of its own: utf8_decoder.cpp,
// utf16_decoder.cpp, code_page_decoder.cpp.
#include "engine/codec/text_codec.h"

#include "engine/codec/codec_messages.h"
#include "platform/code_page_stream.h"
#include "platform/winapi.h"

namespace quornel::engine {

namespace pf = quornel::platform;
using detail::AtOffset;
using detail::Hex;

Decoder::Decoder(Encoding encoding, std::uint32_t codePage, bool allowNul)
    : encoding_(encoding), codePage_(codePage), allowNul_(allowNul),
      bigEndian_(encoding == Encoding::Utf16BE) {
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
    return Fail("unpaired surrogate " + Hex(highSurrogate_), highOffset_, highOffset_ + 2, error);
  }
  if (!pending_.empty()) {
    return Fail(encoding_ == Encoding::Utf8 ? "ill-formed UTF-8 (the input ends inside a character)"
                                            : "odd number of bytes in UTF-16 input",
                offset_, offset_ + pending_.size(), error);
  }
  return true;
}

bool Decoder::Fail(std::string reason, std::uint64_t start, std::uint64_t end, std::string& error) {
  error = AtOffset(reason, start);
  fault_ = {start, end, std::move(reason)};
  return false;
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

}  // namespace quornel::engine
