// The front ends' converters: a whole input decoded at once (one platform
// call when it converts) gives what the same input gives in pieces, under
// each choice of errors, with a strict failure at the same input offsets;
// what is read back is encoded alike whole and in pieces; and a strict
// encode that succeeds writes what best fit writes (nothing was left for it
// to fit).
//
// Input: the first byte picks the encoding, the second how many pieces are
// cut off the front, the next ones their lengths (0-31 bytes); the rest is
// the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/text_convert.h"
#include "fuzz/check.h"

namespace qe = quornel::engine;

namespace {

using quornel::fuzz::Check;

constexpr qe::NamedEncoding kChoices[] = {
    {qe::Encoding::Utf8, 0},          {qe::Encoding::Utf16, 0},         {qe::Encoding::Utf16LE, 0},
    {qe::Encoding::Utf16BE, 0},       {qe::Encoding::CodePage, 932},    {qe::Encoding::CodePage, 51932},
    {qe::Encoding::CodePage, 50220},  {qe::Encoding::CodePage, 20932},  {qe::Encoding::CodePage, 936},
    {qe::Encoding::CodePage, 1252},   {qe::Encoding::CodePage, 65000},  {qe::Encoding::CodePage, 54936},
    {qe::Encoding::Ansi, 0},
};

struct Decoded {
  bool ok = true;
  std::u16string text;
  std::uint64_t start = 0, end = 0;  // a strict failure, in input offsets
};

Decoded Decode(qe::NamedEncoding from, qe::DecodeErrors errors, std::string_view bytes,
               const std::vector<std::size_t>& pieces) {
  qe::TextDecoder decoder(from, errors);
  Decoded d;
  qe::CodecFault fault;
  const auto failed = [&] {
    d.ok = false;
    d.start = decoder.WindowStart() + fault.start;
    d.end = decoder.WindowStart() + fault.end;
    return d;
  };
  for (const std::size_t length : pieces) {
    const std::size_t take = length < bytes.size() ? length : bytes.size();
    if (!decoder.Decode(bytes.substr(0, take), false, d.text, fault)) return failed();
    bytes.remove_prefix(take);
  }
  if (!decoder.Decode(bytes, true, d.text, fault)) return failed();
  return d;
}

struct Encoded {
  bool ok = true;
  std::string bytes;
};

// Pieces of whole characters: a cut never falls between the halves of a pair.
Encoded Encode(qe::NamedEncoding to, qe::EncodeErrors errors, std::u16string_view text,
               const std::vector<std::size_t>& pieces) {
  qe::TextEncoder encoder(to, errors);
  Encoded e;
  qe::CodecFault fault;
  for (std::size_t length : pieces) {
    if (length > text.size()) length = text.size();
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    if (!encoder.Encode(text.substr(0, length), false, e.bytes, fault)) return {false, {}};
    text.remove_prefix(length);
  }
  if (!encoder.Encode(text, true, e.bytes, fault)) return {false, {}};
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const qe::NamedEncoding choice = kChoices[data[0] % std::size(kChoices)];
  const std::size_t cuts = data[1] % 9;
  if (size < 2 + cuts) return 0;
  std::vector<std::size_t> pieces;
  for (std::size_t k = 0; k < cuts; ++k) pieces.push_back(data[2 + k] % 32);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2 + cuts), size - 2 - cuts);

  for (const qe::DecodeErrors errors : {qe::DecodeErrors::kStrict, qe::DecodeErrors::kReplace, qe::DecodeErrors::kIgnore}) {
    const Decoded whole = Decode(choice, errors, bytes, {});
    const Decoded inPieces = Decode(choice, errors, bytes, pieces);
    Check(whole.ok == inPieces.ok, "decoding: pieces and whole disagree on failure");
    Check(errors == qe::DecodeErrors::kStrict || whole.ok, "decoding: only strict fails");
    Check(whole.ok || (whole.start == inPieces.start && whole.end == inPieces.end),
          "decoding: pieces and whole fail at different offsets");
    Check(whole.ok || (whole.start < whole.end && whole.end <= bytes.size()), "decoding: a failure out of bounds");
    Check(!whole.ok || whole.text == inPieces.text, "decoding: pieces read differently from the whole");
  }

  const Decoded read = Decode(choice, qe::DecodeErrors::kReplace, bytes, {});
  for (const qe::EncodeErrors errors : {qe::EncodeErrors::kStrict, qe::EncodeErrors::kBestFit,
                                        qe::EncodeErrors::kReplace, qe::EncodeErrors::kIgnore}) {
    const Encoded whole = Encode(choice, errors, read.text, {});
    const Encoded inPieces = Encode(choice, errors, read.text, pieces);
    Check(whole.ok == inPieces.ok, "encoding: pieces and whole disagree on failure");
    Check(!whole.ok || whole.bytes == inPieces.bytes,
          "encoding: pieces write differently from the whole");
    if (errors == qe::EncodeErrors::kStrict && whole.ok) {
      const Encoded fitted = Encode(choice, qe::EncodeErrors::kBestFit, read.text, {});
      Check(fitted.ok && fitted.bytes == whole.bytes, "encoding: strict and best fit differ on carried text");
    }
  }
  return 0;
}
