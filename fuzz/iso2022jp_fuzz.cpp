// ISO-2022-JP (50220-50222) against its own decoder and against 932.
//
// Input: the first byte picks the code page and where the pieces are cut.
// The rest is read twice:
// - as UTF-16 units, each turned into a character 932 holds (one that 932
//   reads back as itself, within the 94 JIS rows, or ASCII): encoded with the
//   code page and decoded again, the text comes back (50220 writes half-width
//   katakana full-width, so there the comparison is with that);
// - as bytes: decoding never crashes, and decoding in pieces equals decoding
//   the whole, with and without MB_ERR_INVALID_CHARS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/code_page_stream.h"
#include "platform/winapi.h"

namespace qp = quornel::platform;

namespace {

using quornel::fuzz::Check;

// The units 932 holds through its JIS rows, ASCII, and half-width katakana;
// collected once by decoding every pair of the 94 rows.
const std::vector<char16_t>& Repertoire() {
  static const std::vector<char16_t> units = [] {
    std::vector<char16_t> all;
    for (int u = 0x20; u < 0x7F; ++u) all.push_back(static_cast<char16_t>(u));
    for (int u = 0xFF61; u <= 0xFF9F; ++u) all.push_back(static_cast<char16_t>(u));
    std::string pairs;
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
      if (lead >= 0xA0 && lead < 0xE0) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char16_t u;
        if (qp::MultiByteToWideChar(932, qp::MB_ERR_INVALID_CHARS, pair, 2, &u, 1) != 1) continue;
        char back[2];
        // Only units 932 writes back as the same pair: others have a twin
        // elsewhere, which the round trip would reach instead.
        if (qp::WideCharToMultiByte(932, 0, &u, 1, back, 2, nullptr, nullptr) == 2 &&
            back[0] == pair[0] && back[1] == pair[1]) {
          all.push_back(u);
        }
      }
    }
    return all;
  }();
  return units;
}

std::u16string Decode(qp::UINT cp, qp::DWORD flags, std::string_view bytes, std::size_t cut1,
                      std::size_t cut2, bool& ok) {
  auto decoder = qp::MakeDecoder(cp, flags);
  std::u16string out;
  ok = decoder->Feed(bytes.substr(0, cut1), false, out) &&
       decoder->Feed(bytes.substr(cut1, cut2 - cut1), false, out) &&
       decoder->Feed(bytes.substr(cut2), true, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const qp::UINT cp = 50220 + data[0] % 3;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // Text 932 holds comes back.
  const std::vector<char16_t>& repertoire = Repertoire();
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned v = static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    text.push_back(repertoire[v % repertoire.size()]);
  }
  if (!text.empty()) {
    const int n = qp::WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    Check(n > 0, "size query failed");
    std::string encoded(static_cast<std::size_t>(n), '\0');
    qp::BOOL used = qp::TRUE_;
    Check(qp::WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), encoded.data(), n,
                                  nullptr, &used) == n,
          "encoding differs from its size query");
    Check(used == qp::FALSE_, "a unit 932 holds became the default character");
    // MultiByteToWideChar takes no flag on ISO-2022-JP: a strict decoder
    // checks that what was encoded is valid.
    std::u16string decoded;
    Check(qp::MakeDecoder(cp, qp::MB_ERR_INVALID_CHARS)->Feed(encoded, true, decoded),
          "decoding what was encoded failed");
    decoded.assign(text.size(), u'\0');
    std::u16string expected = text;
    if (cp == 50220) {
      // Full-width forms of the half-width katakana, as 50220 writes them.
      std::u16string full(1, u'\0');
      for (char16_t& u : expected) {
        if (u < 0xFF61 || u > 0xFF9F) continue;
        const std::string one = [&] {
          char b[16];
          const int k = qp::WideCharToMultiByte(50220, 0, &u, 1, b, sizeof b, nullptr, nullptr);
          return std::string(b, static_cast<std::size_t>(k));
        }();
        Check(qp::MultiByteToWideChar(50220, 0, one.data(), static_cast<int>(one.size()), full.data(), 1) == 1,
              "a katakana takes more than one unit");
        u = full[0];
      }
    }
    decoded.resize(static_cast<std::size_t>(qp::MultiByteToWideChar(
        cp, 0, encoded.data(), n, decoded.data(), static_cast<int>(decoded.size()))));
    Check(decoded == expected, "round trip changed the text");
  }

  // Random bytes: pieces decode as the whole does.
  if (bytes.empty()) return 0;
  const std::size_t a = (data[0] / 3u) % (bytes.size() + 1);
  const std::size_t b = a + (static_cast<std::size_t>(data[0]) * 7u) % (bytes.size() - a + 1);
  for (const qp::DWORD flags : {qp::DWORD{0}, qp::MB_ERR_INVALID_CHARS}) {
    bool wholeOk, piecesOk;
    const std::u16string whole = Decode(cp, flags, bytes, bytes.size(), bytes.size(), wholeOk);
    const std::u16string pieces = Decode(cp, flags, bytes, a, b, piecesOk);
    Check(wholeOk == piecesOk, "pieces and whole disagree on failure");
    Check(!wholeOk || whole == pieces, "pieces decode differently from the whole");
  }
  return 0;
}
