// The stream objects of the POSIX backend (platform/code_page_stream.h), which
// the host converts a file with a piece at a time: pieces cut anywhere give
// what a whole conversion gives.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/code_page_stream.h"
#include "platform/support/conversion_calls.h"
#include "platform/winapi.h"

namespace qp = quornel::platform;

namespace {

using quornel::testing::Decode;
using quornel::testing::Encode;
using quornel::testing::Wide;

// Pieces cut anywhere (inside an escape sequence, a pair, a four-byte
// sequence, a base64 run) decode as the whole text does.
TEST(MoreCodePages, StreamPiecesEqualWholeDecoding) {
  struct Case {
    qp::UINT cp;
    std::string bytes;
  };
  const Case cases[] = {
      {50220, "a\x1B$B\x30\x21\x25\x2B\x1B(Bb\x1B(I\x31\x1B(B\x0E\x32\x0F\x1B$@\x30\x21\x1B(J~"},
      {50222, "\x1B$B\x30\x21\x1B(B\x0E\x31\x0F\x1B$"},
      {51932, "a\xB0\xA1\x8E\xB1\xA4\xA2\xA1"},
      {20932, "\xA1\xC1\x8E\xB1z\xA4"},
      {932, "a\x82\xA0\x82"},
      {65001, "a\xE3\x81\x82\xF0\x9F\x98\x80\xE3"},
      // Faults a piece's end may cut: a lone E0 or ED at the end is held, as
      // it may begin a character, and makes one U+FFFD with the trail byte
      // after it, as in the whole text.
      {65001, "\xE0\x80\xED\xA0\x80\xF4\x90\xF0\x90\x80\xC3\xA9\xE3\x81"},
      {65000, "a+MEswmQ-b+AGE-+-+MEs"},
      {54936, "a\x81\x30\x81\x30\xB0\xA1\x81"},
      {52936, "a~{\x30\x21~}b~~c~{\x30"},
      {28591, "\xE9t\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    for (const qp::DWORD flags : {qp::DWORD{0}, qp::MB_ERR_INVALID_CHARS}) {
      std::u16string whole;
      const bool wholeOk = qp::MakeDecoder(c.cp, flags)->Feed(c.bytes, true, whole);
      const Wide call = Decode(c.cp, c.bytes, flags);
      if (flags != 0 && (c.cp == 65000 || (c.cp >= 50220 && c.cp <= 50222))) {
        EXPECT_EQ(call.error, qp::ERROR_INVALID_FLAGS);  // the call takes no flag there
      } else if (wholeOk) {
        EXPECT_EQ(call.units, whole);
      } else {
        EXPECT_EQ(call.error, qp::ERROR_NO_UNICODE_TRANSLATION);
      }
      for (std::size_t a = 0; a <= c.bytes.size(); ++a) {
        for (std::size_t b = a; b <= c.bytes.size(); ++b) {
          auto decoder = qp::MakeDecoder(c.cp, flags);
          std::u16string pieces;
          const bool ok = decoder->Feed(std::string_view(c.bytes).substr(0, a), false, pieces) &&
                          decoder->Feed(std::string_view(c.bytes).substr(a, b - a), false, pieces) &&
                          decoder->Feed(std::string_view(c.bytes).substr(b), true, pieces);
          ASSERT_EQ(ok, wholeOk) << a << " " << b;
          if (ok) {
            ASSERT_EQ(pieces, whole) << a << " " << b;
          }
        }
      }
    }
  }
}

TEST(MoreCodePages, StreamPiecesEqualWholeEncoding) {
  const std::u16string text = u"a\u4E9C\uFF71\uFF76\uFF9E+b\U0001F600\u301Ce\u0301";
  for (const qp::UINT cp : {50220u, 50221u, 50222u, 51932u, 65000u, 65001u, 54936u, 52936u, 932u}) {
    SCOPED_TRACE(cp);
    const qp::DWORD flags = cp == 932 ? qp::WC_COMPOSITECHECK : 0;
    std::string whole;
    auto wholeEncoder = qp::MakeEncoder(cp, flags);
    ASSERT_TRUE(wholeEncoder->Feed(text, true, whole));
    EXPECT_EQ(Encode(cp, text, flags, 1024, -2, nullptr, cp != 65000 && cp != 65001).bytes, whole);
    for (std::size_t a = 0; a <= text.size(); ++a) {
      auto encoder = qp::MakeEncoder(cp, flags);
      std::string pieces;
      ASSERT_TRUE(encoder->Feed(std::u16string_view(text).substr(0, a), false, pieces));
      ASSERT_TRUE(encoder->Feed(std::u16string_view(text).substr(a), true, pieces));
      EXPECT_EQ(pieces, whole) << a;
      EXPECT_EQ(encoder->UsedDefault(), wholeEncoder->UsedDefault());
    }
  }
  EXPECT_EQ(qp::MakeDecoder(12345, 0), nullptr);
  EXPECT_EQ(qp::GetLastError(), qp::ERROR_INVALID_PARAMETER);
}

}  // namespace
