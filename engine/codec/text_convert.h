// Encoding and decoding for front ends that hold text and bytes in memory
// (Python's codecs, JavaScript's): the converters of a run, with a choice
// of what to do about a character the encoding cannot carry or bytes it
// cannot read, and the place of each failure in the caller's own terms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/codec/encoding_names.h"
#include "engine/codec/text_codec.h"

namespace quornel::engine {

// What happens to a character the encoding does not write as itself:
// kStrict fails on it; kBestFit writes what WideCharToMultiByte writes (a
// look-alike, else the default character); kLookalike first tries the
// look-alike filters' candidates, then best fit; kReplace writes the
// default character ("?"); kIgnore leaves it out.
enum class EncodeErrors { kStrict, kBestFit, kLookalike, kReplace, kIgnore };
// What happens to bytes that do not decode: kStrict fails, kReplace reads
// U+FFFD for them, kIgnore leaves them out.
enum class DecodeErrors { kStrict, kReplace, kIgnore };

// "strict", "best-fit", "lookalike", "replace", "ignore".
[[nodiscard]] std::optional<EncodeErrors> ParseEncodeErrors(std::string_view name);
// "strict", "replace", "ignore".
[[nodiscard]] std::optional<DecodeErrors> ParseDecodeErrors(std::string_view name);

// Whether code page `codePage` writes `character` (one code point: a unit
// or a pair) as itself: its trip there and back gives it again.
[[nodiscard]] bool WrittenAsItself(std::uint32_t codePage, std::u16string_view character);

struct CodecFault {
  std::size_t start = 0;  // encoding: UTF-16 units of the text; decoding: bytes
  std::size_t end = 0;
  std::string reason;
};

// The look-alikes for a character the code page lacks, in the order to try
// them (the first whose characters the code page all carries is written).
using LookalikeSource = std::function<std::vector<std::u16string>(std::u16string_view character)>;

class TextEncoder {
 public:
  // `lookalikes` is used by kLookalike only.
  TextEncoder(NamedEncoding to, EncodeErrors errors, LookalikeSource lookalikes = {});
  ~TextEncoder();

  // Appends the bytes of `text`, which holds whole characters (a surrogate
  // whose partner is not beside it in `text` is unpaired: no encoding
  // carries one). `last` ends the output, returning a stateful code page
  // to its initial state. False with `fault` (in units of `text`) on the
  // first character kStrict cannot write, or on an unpaired surrogate that
  // kBestFit and kLookalike cannot write either in UTF-8 or UTF-16.
  [[nodiscard]] bool Encode(std::u16string_view text, bool last, std::string& out,
                            CodecFault& fault);

  // Whether the encoding writes `character` (one code point) as itself.
  [[nodiscard]] bool Carries(std::u16string_view character);
  // The same for every character of a non-empty text.
  [[nodiscard]] bool CarriesAll(std::u16string_view text);

 private:
  bool WholeAtOnce(std::u16string_view text, std::string& out);
  // Whether each BMP unit is carried: -1 not known yet, 0 no, 1 yes; made
  // on first use.
  std::int8_t* Known();

  NamedEncoding to_;
  EncodeErrors errors_;
  LookalikeSource lookalikes_;
  Encoder encoder_;
  bool unicode_ = false;  // UTF-8 or UTF-16: everything but unpaired surrogates
  std::unique_ptr<std::array<std::int8_t, 0x10000>> bmp_;  // see Known()
  std::unordered_map<char32_t, bool> supplementary_;
  std::u16string prepared_;
  bool started_ = false;  // something was written
};

class TextDecoder {
 public:
  TextDecoder(NamedEncoding from, DecodeErrors errors);
  ~TextDecoder();

  // Appends what `bytes` completes to `out`; `last`: the input ends here.
  // False with `fault` on the first failure under kStrict, counted in the
  // bytes of Window() (a few bytes held from earlier calls, then `bytes`):
  // a failure may begin in a character an earlier call began.
  [[nodiscard]] bool Decode(std::string_view bytes, bool last, std::u16string& out,
                            CodecFault& fault);
  [[nodiscard]] const std::string& Window() const { return window_; }
  // A whole input from a code page into `dst` by one call of the platform,
  // for a caller that has the room ready (`bytes.size()` units are always
  // enough: no code page reads a byte as more than one unit): the units
  // written, or nullopt when the input does not decode that way (Decode
  // then says where and why). Touches no state.
  [[nodiscard]] std::optional<std::size_t> DecodeWholeInto(std::string_view bytes, char16_t* dst) const;
  // The input offset of Window()[0].
  [[nodiscard]] std::uint64_t WindowStart() const { return windowStart_; }
  // Whether the encoding reads every ASCII byte, wherever it stands, as
  // the same character (UTF-8 and nearly every code page; not UTF-16, not
  // EBCDIC, not the stateful ISO-2022 pages): bytes all below 80 are then
  // their own text.
  [[nodiscard]] bool ReadsAsciiAsItself() const;
  // After a failure: reading goes on from Window()[offset] (at or after the
  // failure's start), as Decode would have gone on with its bytes.
  [[nodiscard]] bool Resume(std::size_t offset, bool last, std::u16string& out, CodecFault& fault);

 private:
  void Restart();
  bool Whole(std::string_view bytes, std::u16string& out);
  bool Run(std::string_view rest, bool last, std::u16string& out, CodecFault& fault);

  NamedEncoding from_;
  DecodeErrors errors_;
  std::unique_ptr<Decoder> decoder_;
  std::uint64_t base_ = 0;         // input offset where decoder_ began
  std::string window_;             // the last bytes fed, then this call's
  std::uint64_t windowStart_ = 0;  // input offset of window_[0]
  std::uint64_t fed_ = 0;          // bytes fed to all decoders so far
  bool markSeen_ = false;          // utf-16: the first two bytes were looked at
  bool utf16BigEndian_ = false;    // and began FE FF
};

}  // namespace quornel::engine
