// Decoders and encoders that keep their state between pieces of a text, for
// a host that converts a file a piece at a time. MultiByteToWideChar and
// WideCharToMultiByte run the same converters over a whole buffer at once, so
// piecewise and whole conversion give the same result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi.h"

namespace quornel::platform {

// Decoder turns code page bytes into UTF-16.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Feed decodes `bytes` and appends the units to `out`. A sequence the piece
  // ends inside (a lead byte, part of an escape sequence, base64 bits of
  // UTF-7) waits for the next piece; with `last` it is decoded as the end of
  // the text. Returns false when the decoder was made with
  // MB_ERR_INVALID_CHARS and a sequence does not decode: `out` then holds
  // what came before it, and the decoder is spent.
  [[nodiscard]] virtual bool Feed(std::string_view bytes, bool last, std::u16string& out) = 0;
  // How many of the bytes fed so far begin a sequence not yet complete (a
  // lead byte, part of an escape sequence, base64 characters whose bits have
  // not made a unit yet): 0 when the decoder stands between characters. A
  // function of the bytes alone, however they were cut into pieces.
  [[nodiscard]] virtual std::size_t Held() const = 0;
};

// Encoder turns UTF-16 into code page bytes.
class Encoder {
 public:
  virtual ~Encoder() = default;
  // Feed encodes `units` and appends the bytes to `out`. A unit that may still
  // join the next piece (a high surrogate, a base character before a
  // possible combining mark under WC_COMPOSITECHECK) waits for it; with
  // `last`, a stateful code page also returns to its initial state (ESC ( B,
  // the end of a base64 run). Returns false only under WC_ERR_INVALID_CHARS,
  // for an unpaired surrogate.
  [[nodiscard]] virtual bool Feed(std::u16string_view units, bool last, std::string& out) = 0;
  // UsedDefault tells whether some unit had no mapping and became the
  // default character.
  [[nodiscard]] virtual bool UsedDefault() const = 0;
  // Whether this encoder counts the units it writes as something other than
  // themselves (a best-fit look-alike or the default character, so that
  // decoding the bytes does not give the unit back), surrogates left out:
  // the byte-table code pages without WC_COMPOSITECHECK and
  // WC_NO_BEST_FIT_CHARS do. Substitutes is that count so far.
  [[nodiscard]] virtual bool CountsSubstitutes() const { return false; }
  [[nodiscard]] virtual std::uint64_t Substitutes() const { return 0; }
};

// MakeDecoder and MakeEncoder take the code page and flags
// MultiByteToWideChar and WideCharToMultiByte take, and fail the same way: a
// null result with the last error ERROR_INVALID_PARAMETER (unknown code
// page, or a default character UTF-7 or UTF-8 cannot have) or
// ERROR_INVALID_FLAGS. One exception: a decoder checks strictly under
// MB_ERR_INVALID_CHARS for every code page, UTF-7 and ISO-2022-JP included,
// where MultiByteToWideChar refuses the flag for those.
[[nodiscard]] std::unique_ptr<Decoder> MakeDecoder(UINT codePage, DWORD flags);
[[nodiscard]] std::unique_ptr<Encoder> MakeEncoder(UINT codePage, DWORD flags,
                                                   LPCSTR defaultChar = nullptr);

// What each byte and each pair of bytes of a code page of a byte table reads
// as under MB_ERR_INVALID_CHARS: a character's unit, with kRewritten when
// the code page writes it back as other bytes (best fit, a second form), or
// kRefused. A pass over text of the code page reads it with this.
struct ByteCharacters {
  static constexpr std::uint32_t kRefused = 0xFFFFFFFF;
  static constexpr std::uint32_t kLead = 0xFFFFFFFE;  // in `single`: the byte begins a pair
  static constexpr std::uint32_t kRewritten = 0x80000000;
  std::uint32_t single[256] = {};
  std::vector<std::uint32_t> pairs;  // [lead << 8 | trail]; empty for a code page of single bytes
};
// Null for a code page without a byte table (UTF-8, the stateful ones).
[[nodiscard]] std::unique_ptr<ByteCharacters> CodePageByteCharacters(UINT codePage);

}  // namespace quornel::platform
