/*
 * Tests the streaming Decoder and Encoder. Decoding well-formed bytes must give the same UTF-16
 * text however the input is split. Ill-formed input must fail with a message naming the byte
 * offset of the fault. Each encoding must write the expected bytes, and a surrogate pair may span
 * two Encode calls. The guard-page test round-trips text whose input ends right before an
 * unreadable page, at each SIMD level, so any read past the input would fault.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/guard_page.h"
#include "common/simd_levels.h"
#include "engine/codec/text_codec.h"

namespace {

using quornel::engine::Decoder;
using quornel::engine::Encoder;
using quornel::engine::Encoding;

struct Decoded {
  bool ok;
  std::u16string text;
  std::string error;
};

// Feeds `bytes` in pieces of `step` bytes, so characters straddle the pieces.
Decoded Decode(Encoding encoding, const std::string& bytes, std::size_t step) {
  // The second argument is the code page the Ansi rows are read in; with 932, 82 A0 decodes to
  // U+3042.
  Decoder decoder(encoding, 932);
  Decoded d{true, {}, {}};
  // The loop stops at the first refused piece, so `error` keeps the first fault. substr clamps the
  // last piece, so 11 bytes at step 3 go in as pieces of 3, 3, 3 and 2.
  for (std::size_t i = 0; i < bytes.size() && d.ok; i += step) {
    d.ok = decoder.Feed(std::string_view(bytes).substr(i, step), d.text, d.error);
  }
  // Finish runs only once every piece was accepted. Input that ends inside a character can only be
  // detected here, once no more bytes can come.
  if (d.ok) d.ok = decoder.Finish(d.text, d.error);
  return d;
}

TEST(Decoder, WellFormedInputDecodesTheSameInAnyPieces) {
  struct Row {
    Encoding encoding;
    std::string bytes;
    std::u16string expected;
  };
  const Row rows[] = {
      {Encoding::Utf8, "a\xE3\x80\x9C\xF0\xA0\xAE\x9F\xC3\xA9\n", u"a\u301C\U00020B9F\u00E9\n"},
      {Encoding::Utf8, "\xEF\xBB\xBFx", u"\uFEFFx"},  // a UTF-8 mark is text and is kept
      {Encoding::Utf16, std::string("\xFF\xFE\x1C\x30\x3D\xD8\x00\xDE", 8), u"\u301C\U0001F600"},
      {Encoding::Utf16, std::string("\xFE\xFF\x30\x1C", 4), u"\u301C"},
      {Encoding::Utf16, std::string("\x1C\x30", 2), u"\u301C"},  // no mark: little-endian
      {Encoding::Utf16BE, std::string("\x30\x1C", 2), u"\u301C"},
      {Encoding::Ansi, "\x82\xA0\x81\x60\nA\x82\xA2", u"\u3042\uFF5E\nA\u3044"},
  };
  for (const Row& row : rows) {
    // Step 1 splits every multi-byte character and step 1000 passes the whole input at once, so
    // the rows check that pending bytes carry over between Feed calls.
    for (const std::size_t step : {1, 2, 3, 1000}) {
      const Decoded d = Decode(row.encoding, row.bytes, step);
      EXPECT_TRUE(d.ok) << d.error;
      EXPECT_EQ(d.text, row.expected) << "step " << step;
    }
  }
}

TEST(Decoder, RefusesWhatTheProtocolCannotCarryAndNamesTheOffset) {
  struct Row {
    Encoding encoding;
    std::string bytes;
    std::string message;
  };
  const Row rows[] = {
      {Encoding::Utf8, "ab\xFF", "ill-formed UTF-8 at byte offset 2"},
      {Encoding::Utf8, "abc\xC0\x80", "ill-formed UTF-8 at byte offset 3"},  // overlong
      {Encoding::Utf8, "\xED\xA0\x80", "ill-formed UTF-8 at byte offset 0"},  // a surrogate
      {Encoding::Utf8, "\xF4\x90\x80\x80", "ill-formed UTF-8 at byte offset 0"},  // past U+10FFFF
      {Encoding::Utf8, "x\xE3\x80", "ill-formed UTF-8 (the input ends inside a character) at byte offset 1"},
      {Encoding::Utf8, "x\xE3\x80y", "ill-formed UTF-8 at byte offset 1"},
      // A fault in the bytes there wins over the cut, piece by piece too.
      {Encoding::Utf8, "x\xE0\x80", "ill-formed UTF-8 at byte offset 1"},  // overlong
      {Encoding::Utf8, "x\xF4\x90", "ill-formed UTF-8 at byte offset 1"},  // past U+10FFFF
      {Encoding::Utf8, std::string("ab\0c", 4), "NUL character at byte offset 2"},
      {Encoding::Utf16LE, std::string("a\0\0\0", 4), "NUL character at byte offset 2"},
      {Encoding::Utf16LE, std::string("a\0\0\xDC", 4), "unpaired surrogate U+DC00 at byte offset 2"},
      {Encoding::Utf16LE, std::string("\0\xD8" "a\0", 4), "unpaired surrogate U+D800 at byte offset 0"},
      {Encoding::Utf16LE, std::string("a\0\0\xD8", 4), "unpaired surrogate U+D800 at byte offset 2"},
      {Encoding::Utf16LE, std::string("a\0b", 3), "odd number of bytes in UTF-16 input at byte offset 2"},
      {Encoding::Ansi, std::string("ab\n\0", 4), "NUL character at byte offset 3"},
  };
  for (const Row& row : rows) {
    // Offsets must count across pieces, so byte-at-a-time input has to name the same offset as the
    // whole input.
    for (const std::size_t step : {1, 1000}) {
      const Decoded d = Decode(row.encoding, row.bytes, step);
      EXPECT_FALSE(d.ok);
      EXPECT_EQ(d.error, row.message) << "step " << step;
    }
  }
}

TEST(Encoder, WritesEachEncodingAndRefusesLoneSurrogatesInUtf8) {
  std::string out, error;
  Encoder utf8(Encoding::Utf8, 932);
  // A pair split across two pieces still becomes one character.
  ASSERT_TRUE(utf8.Encode(u"a\xD83D", out, error));
  // The high surrogate D83D from the previous call is held and joined with DE00 to write F0 9F 98
  // 80.
  ASSERT_TRUE(utf8.Encode(u"\xDE00", out, error));
  ASSERT_TRUE(utf8.Finish(out, error));
  EXPECT_EQ(out, "a\xF0\x9F\x98\x80");

  out.clear();
  Encoder lone(Encoding::Utf8, 932);
  EXPECT_FALSE(lone.Encode(u"a\xDC00", out, error));
  EXPECT_NE(error.find("unpaired surrogate U+DC00"), std::string::npos);
  Encoder trailing(Encoding::Utf8, 932);
  // A trailing high surrogate is accepted for now because its partner may still come; only Finish
  // refuses it.
  EXPECT_TRUE(trailing.Encode(u"\xD800", out, error));
  EXPECT_FALSE(trailing.Finish(out, error));

  out.clear();
  Encoder utf16(Encoding::Utf16, 932);
  ASSERT_TRUE(utf16.Encode(u"\u301C", out, error));
  ASSERT_TRUE(utf16.Encode(u"\xDC00", out, error));  // UTF-16 carries any unit
  // The FF FE mark goes before the first unit, and units follow little-endian: 301C as 1C 30.
  EXPECT_EQ(out, std::string("\xFF\xFE\x1C\x30\x00\xDC", 6));

  out.clear();
  Encoder empty(Encoding::Utf16, 932);
  // Even with no text, Finish writes the byte-order mark.
  ASSERT_TRUE(empty.Finish(out, error));
  EXPECT_EQ(out, "\xFF\xFE");

  out.clear();
  Encoder ansi(Encoding::Ansi, 932);
  ASSERT_TRUE(ansi.Encode(u"\u3042\uFF5E", out, error));
  // In code page 932, U+3042 is 82 A0 and U+FF5E is 81 60, the reverse of the Ansi decode row.
  EXPECT_EQ(out, "\x82\xA0\x81\x60");
}

}  // namespace

// The decoders and encoders, at every vector level, with their input ending
// just before an unreadable page; and a UTF-16 text dense with pairs, which
// the block reader takes a block at a time and never reads twice.
TEST(GuardPage, CodecsReadOnlyTheirInput) {
  using quornel::engine::Decoder;
  using quornel::engine::Encoder;
  using quornel::engine::Encoding;
  quornel::testing::GuardedPage page;
  // The pattern holds a surrogate pair, so the text is dense with pairs and reaches at least 300
  // units.
  std::u16string text;
  while (text.size() < 300) text += u"ab\u3042\u6F22\U0001F600 \u00E9";
  for (const quornel::platform::SimdLevel level : quornel::testing::SimdLevelsHere()) {
    const quornel::testing::ScopedSimdLevel scoped(level);
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf16LE, Encoding::Utf16BE}) {
      // Lengths run 0 to 140 one by one, then 149, 158 and on to 257.
      for (std::size_t n = 0; n <= 260; n += (n < 140 ? 1 : 9)) {
        std::u16string piece = text.substr(0, n);
        // A cut between a pair's halves would leave a high surrogate that Encode holds back
        // without Finish, so it is dropped to keep the round trip exact.
        if (!piece.empty() && (piece.back() & 0xFC00) == 0xD800) piece.pop_back();
        const std::string where =
            quornel::testing::SimdLevelName(level) + ", " + std::to_string(piece.size()) + " units";
        Encoder encoder(encoding, 0);
        std::string bytes, error;
        // The view passed to Encode ends where the unreadable page begins.
        ASSERT_TRUE(encoder.Encode(std::u16string_view(page.AtEnd(piece.data(), piece.size()), piece.size()),
                                   bytes, error))
            << where << ": " << error;
        // The encoded bytes are also placed against the page, so the decoder's reads are checked
        // the same way.
        Decoder decoder(encoding, 0);
        std::u16string back;
        ASSERT_TRUE(decoder.Feed(std::string_view(page.AtEnd(bytes.data(), bytes.size()), bytes.size()),
                                 back, error) &&
                    decoder.Finish(back, error))
            << where << ": " << error;
        // The decoded text must match the piece exactly, at each level and length.
        ASSERT_EQ(back, piece) << where;
      }
    }
  }
}
