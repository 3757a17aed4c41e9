// The web build's own converters of GB18030 (54936) and HZ (52936), the two
// code pages the POSIX backend takes from ICU (platform/posix/icu_stream.cpp).
// They read and write byte for byte as the native build does, malformed
// input, unpaired surrogates and the default character included, so that
// the npm package and the page agree with the command line. The native build
// keeps ICU; these are compiled natively only into the test that holds them
// to it (tests/platform/chinese_codecs_test.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/code_page_stream.h"
#include "platform/winapi.h"

namespace quornel::platform::web {

// Decoders as MakeDecoder's for 54936 and 52936: undecodable bytes become
// U+FFFD, or, when `strict`, stop the decoder.
[[nodiscard]] std::unique_ptr<Decoder> MakeGb18030Decoder(bool strict);
[[nodiscard]] std::unique_ptr<Decoder> MakeHzDecoder(bool strict);

// Encoders as MakeEncoder's. GB18030 writes every code point, so only an
// unpaired surrogate takes the default character (or, when `strict`, stops
// the encoder); HZ writes it for whatever lies outside GB 2312.
[[nodiscard]] std::unique_ptr<Encoder> MakeGb18030Encoder(bool strict, LPCSTR defaultChar);
[[nodiscard]] std::unique_ptr<Encoder> MakeHzEncoder(LPCSTR defaultChar);

// The bytes written for a unit the code page cannot take: '?', or the
// caller's default character, of which the first two bytes count.
[[nodiscard]] inline std::string SubstituteBytes(LPCSTR defaultChar) {
  if (defaultChar == nullptr || defaultChar[0] == 0) return "?";
  return std::string(defaultChar, defaultChar[1] != 0 ? 2 : 1);
}

}  // namespace quornel::platform::web
