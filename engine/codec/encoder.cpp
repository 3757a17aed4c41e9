// The Encoder: UTF-8 and UTF-16 written here, code pages by the platform's
// stream converters (the count of their substitutes is substitutes.cpp's).
#include "engine/codec/text_codec.h"

#include "engine/codec/codec_messages.h"
#include "engine/codec/utf16_units.h"
#include "platform/code_page_stream.h"
#include "platform/unicode_text.h"
#include "platform/utf8_kernel.h"
#include "platform/winapi.h"

namespace quornel::engine {

namespace pf = quornel::platform;
using detail::Hex;
using detail::WriteUnits;
using platform::IsHighSurrogate;
using platform::IsLowSurrogate;

Encoder::Encoder(Encoding encoding, std::uint32_t codePage)
    : encoding_(encoding), codePage_(codePage) {
  // No flags: best fit and the default character, as WideCharToMultiByte
  // writes for a Windows program, rather than a refusal of the whole run.
  if (encoding == Encoding::Ansi || encoding == Encoding::CodePage) {
    page_ = pf::MakeEncoder(codePage, 0);
  }
}

Encoder::~Encoder() = default;

bool Encoder::ContextFree() const {
  switch (encoding_) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
      return true;
    case Encoding::Ansi:
    case Encoding::CodePage:
      // The byte-table code pages count their substitutes themselves; the
      // others may carry a shift state (ISO-2022-JP) or go through ICU.
      return page_ != nullptr && page_->CountsSubstitutes();
    default:
      return false;
  }
}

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

}  // namespace quornel::engine
