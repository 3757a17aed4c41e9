// The host's streaming decoder: decoding in pieces gives the same units, the
// same success and the same error message (with its byte offset) as
// decoding the whole input in one Feed. UTF-8 and UTF-16 are also checked
// against plain strict decoders written here; code pages against
// MultiByteToWideChar with MB_ERR_INVALID_CHARS on the whole input.
//
// Input: the first byte picks the encoding, the second how many pieces are
// cut off the front, the next ones their lengths (0-31 bytes, so that cuts
// fall inside characters and escape sequences); the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/text_codec.h"
#include "fuzz/check.h"
#include "platform/code_page_stream.h"
#include "platform/winapi.h"

namespace qh = quornel::engine;
namespace qp = quornel::platform;

namespace {

using quornel::fuzz::Check;

struct Choice {
  qh::Encoding encoding;
  std::uint32_t codePage;
  bool stateless;  // a byte table: every character is decoded on its own
};

constexpr Choice kChoices[] = {
    {qh::Encoding::Utf8, 0, false},         {qh::Encoding::Utf16, 0, false},
    {qh::Encoding::Utf16LE, 0, false},      {qh::Encoding::Utf16BE, 0, false},
    {qh::Encoding::CodePage, 932, true},    {qh::Encoding::CodePage, 51932, false},
    {qh::Encoding::CodePage, 50220, false}, {qh::Encoding::CodePage, 50221, false},
    {qh::Encoding::CodePage, 50222, false}, {qh::Encoding::CodePage, 65000, false},
    {qh::Encoding::CodePage, 52936, false}, {qh::Encoding::CodePage, 54936, false},
    {qh::Encoding::CodePage, 936, true},    {qh::Encoding::CodePage, 949, true},
    {qh::Encoding::CodePage, 1252, true},   {qh::Encoding::Ansi, 932, true},
};

struct Result {
  bool ok = true;
  std::u16string units;
  std::string error;
};

Result Fail(const std::string& what, std::size_t offset) {
  Result r;
  r.ok = false;
  r.error = what + " at byte offset " + std::to_string(offset);
  return r;
}

std::string Hex(unsigned u) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", u);
  return buffer;
}

// Well-formed UTF-8 by the table of byte ranges: the first byte fixes the
// length and the range of the second.
Result ReferenceUtf8(std::string_view bytes) {
  struct Form {
    unsigned firstLow, firstHigh, length, secondLow, secondHigh;
  };
  static constexpr Form kForms[] = {
      {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
      {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
      {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
  };
  Result r;
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned b0 = s[i];
    if (b0 == 0) return Fail("NUL character", i);
    if (b0 < 0x80) {
      r.units.push_back(static_cast<char16_t>(b0));
      ++i;
      continue;
    }
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      if (b0 >= f.firstLow && b0 <= f.firstHigh) form = &f;
    }
    if (form == nullptr) return Fail("ill-formed UTF-8", i);
    char32_t c = b0 & (0x7F >> form->length);
    for (unsigned k = 1; k < form->length; ++k) {
      if (i + k >= bytes.size()) return Fail("ill-formed UTF-8 (the input ends inside a character)", i);
      const unsigned b = s[i + k];
      const unsigned low = k == 1 ? form->secondLow : 0x80, high = k == 1 ? form->secondHigh : 0xBF;
      if (b < low || b > high) return Fail("ill-formed UTF-8", i);
      c = c << 6 | (b & 0x3F);
    }
    if (c >= 0x10000) {
      r.units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      r.units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      r.units.push_back(static_cast<char16_t>(c));
    }
    i += form->length;
  }
  return r;
}

// UTF-16: a byte order mark only for plain "utf-16" (little-endian without
// one); pairs of surrogates only; no U+0000; no odd last byte.
Result ReferenceUtf16(std::string_view bytes, qh::Encoding encoding) {
  bool big = encoding == qh::Encoding::Utf16BE;
  std::size_t i = 0;
  if (encoding == qh::Encoding::Utf16 && bytes.size() >= 2) {
    if (bytes.starts_with("\xFF\xFE")) i = 2;
    if (bytes.starts_with("\xFE\xFF")) i = 2, big = true;
  }
  const auto unit = [&](std::size_t at) {
    const unsigned a = static_cast<std::uint8_t>(bytes[at]), b = static_cast<std::uint8_t>(bytes[at + 1]);
    return big ? a << 8 | b : b << 8 | a;
  };
  Result r;
  for (; i + 1 < bytes.size(); i += 2) {
    const unsigned u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= bytes.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF) {
        return Fail("unpaired surrogate " + Hex(u), i);
      }
      r.units.push_back(static_cast<char16_t>(u));
      r.units.push_back(static_cast<char16_t>(unit(i + 2)));
      i += 2;
      continue;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return Fail("unpaired surrogate " + Hex(u), i);
    if (u == 0) return Fail("NUL character", i);
    r.units.push_back(static_cast<char16_t>(u));
  }
  if (i < bytes.size()) return Fail("odd number of bytes in UTF-16 input", i);
  return r;
}

Result Decode(const Choice& choice, std::string_view bytes, const std::vector<std::size_t>& pieces) {
  qh::Decoder decoder(choice.encoding, choice.codePage);
  Result r;
  std::size_t at = 0;
  for (const std::size_t length : pieces) {
    const std::size_t n = std::min(length, bytes.size() - at);
    if (!decoder.Feed(bytes.substr(at, n), r.units, r.error)) {
      r.ok = false;
      return r;
    }
    at += n;
  }
  r.ok = decoder.Feed(bytes.substr(at), r.units, r.error) && decoder.Finish(r.units, r.error);
  return r;
}

// The offset an error message names.
std::size_t OffsetOf(const std::string& error) {
  const std::string_view marker = " at byte offset ";
  const std::size_t at = error.rfind(marker);
  Check(at != std::string::npos, "an error message names no byte offset");
  return std::stoull(error.substr(at + marker.size()));
}

void CheckCodePage(const Choice& choice, std::string_view bytes, const Result& whole) {
  const auto cp = static_cast<qp::UINT>(choice.codePage);
  if (qp::MakeDecoder(cp, qp::MB_ERR_INVALID_CHARS) == nullptr) {
    Check(!whole.ok && whole.error == "code page " + std::to_string(cp) + " cannot be read",
          "a code page the platform cannot decode was not refused as such");
    return;
  }
  if (bytes.empty()) {
    Check(whole.ok && whole.units.empty(), "empty input did not decode to nothing");
    return;
  }
  const int length = static_cast<int>(bytes.size());
  std::u16string expected;
  bool decodes = true;
  if (cp == 65000 || (cp >= 50220 && cp <= 50222)) {
    // MultiByteToWideChar takes no flag on these, so the strict reference is
    // a decoder given the whole input at once.
    decodes = qp::MakeDecoder(cp, qp::MB_ERR_INVALID_CHARS)->Feed(bytes, true, expected);
  } else {
    // Text that makes no units at all (a lone shift or escape sequence)
    // gives 0 too, but leaves the last error alone.
    qp::SetLastError(qp::ERROR_SUCCESS);
    const int n = qp::MultiByteToWideChar(cp, qp::MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    decodes = n > 0 || qp::GetLastError() == qp::ERROR_SUCCESS;
    if (n > 0) {
      expected.resize(static_cast<std::size_t>(n));
      Check(qp::MultiByteToWideChar(cp, qp::MB_ERR_INVALID_CHARS, bytes.data(), length, expected.data(), n) == n,
            "MultiByteToWideChar differs from its size query");
    }
  }
  const bool expectedOk = decodes && expected.find(u'\0') == std::u16string::npos;
  Check(whole.ok == expectedOk, "the decoder and MultiByteToWideChar disagree on failure");
  if (whole.ok) {
    Check(whole.units == expected, "the decoder and MultiByteToWideChar decode differently");
    return;
  }
  const std::size_t offset = OffsetOf(whole.error);
  Check(offset <= bytes.size(), "an error offset lies past the input");
  if (!choice.stateless) return;
  // A byte table decodes every character on its own: what precedes the
  // offset decodes, and the trouble starts there.
  if (offset > 0) {
    std::u16string before(offset, u'\0');
    const int m = qp::MultiByteToWideChar(cp, qp::MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(offset),
                                          before.data(), static_cast<int>(before.size()));
    Check(m > 0 && before.substr(0, static_cast<std::size_t>(m)).find(u'\0') == std::u16string::npos,
          "the text before an error offset does not decode");
  }
  if (whole.error.starts_with("NUL character")) {
    Check(offset < bytes.size() && bytes[offset] == '\0', "a NUL character reported away from a 00 byte");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Choice& choice = kChoices[data[0] % std::size(kChoices)];
  const std::size_t cuts = data[1] % 9;
  if (size < 2 + cuts) return 0;
  std::vector<std::size_t> pieces;
  for (std::size_t k = 0; k < cuts; ++k) pieces.push_back(data[2 + k] % 32);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2 + cuts), size - 2 - cuts);

  const Result whole = Decode(choice, bytes, {});
  const Result inPieces = Decode(choice, bytes, pieces);
  Check(whole.ok == inPieces.ok, "pieces and whole disagree on failure");
  Check(whole.error == inPieces.error, "pieces and whole give different error messages");
  Check(!whole.ok || whole.units == inPieces.units, "pieces decode differently from the whole");
  Check(whole.ok || !whole.error.empty(), "a failure without a message");

  switch (choice.encoding) {
    case qh::Encoding::Utf8: {
      const Result expected = ReferenceUtf8(bytes);
      Check(whole.ok == expected.ok, "UTF-8: the decoder and the reference disagree on failure");
      Check(whole.error == expected.error, "UTF-8: the decoder and the reference give different errors");
      Check(!whole.ok || whole.units == expected.units, "UTF-8: the decoder and the reference decode differently");
      break;
    }
    case qh::Encoding::Utf16:
    case qh::Encoding::Utf16LE:
    case qh::Encoding::Utf16BE: {
      const Result expected = ReferenceUtf16(bytes, choice.encoding);
      Check(whole.ok == expected.ok, "UTF-16: the decoder and the reference disagree on failure");
      Check(whole.error == expected.error, "UTF-16: the decoder and the reference give different errors");
      Check(!whole.ok || whole.units == expected.units, "UTF-16: the decoder and the reference decode differently");
      break;
    }
    case qh::Encoding::Ansi:
    case qh::Encoding::CodePage:
      CheckCodePage(choice, bytes, whole);
      break;
  }
  return 0;
}
