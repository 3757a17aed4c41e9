// UTF-8 passed through where the filter changes nothing: the bytes must be
// those of filtering the whole text, however the input is split into reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/guard_page.h"
#include "common/simd_levels.h"
#include "engine/codec/text_codec.h"
#include "engine/filters/filter_text.h"
#include "engine/filters/plugin_host.h"
#include "engine/loaded_plugin.h"
#include "engine/pipeline/pass_through.h"
#include "platform/simd_level.h"
#include "platform/unicode_text.h"

namespace quornel::engine {
namespace {

class PassThroughTest : public quornel::testing::LoadedPluginTest {
 protected:
  static std::string Whole(int filter, std::string_view utf8) {
    std::u16string out;
    std::string error;
    EXPECT_TRUE(FilterText(*plugin_, filter, platform::Utf16Lenient(utf8), out, error)) << error;
    return platform::Utf8Lenient(out);
  }

  // The input given in reads of `step` bytes, the rest of each call given
  // again with the next, as the command line does; the long way filters
  // its stretch alone. Counts the bytes that went the long way.
  static std::string Passed(const ChangeScreen& screen, int filter, std::string_view input, std::size_t step,
                            std::size_t& longBytes) {
    longBytes = 0;
    return PassedWith(screen, input, step, [&](std::string_view bytes) {
      longBytes += bytes.size();
      return Whole(filter, bytes);
    });
  }

  // The same for text of any form, `longWay` making the long way's bytes.
  static std::string PassedWith(const ChangeScreen& screen, std::string_view input, std::size_t step,
                                const std::function<std::string(std::string_view)>& longWay,
                                ByteForm form = ByteForm::kUtf8,
                                const platform::ByteCharacters* characters = nullptr) {
    std::string out;
    PassThrough pass(
        screen,
        [&](std::string_view bytes) {
          out += bytes;
          return true;
        },
        [&](std::string_view bytes, std::uint64_t, bool) {
          out += longWay(bytes);
          return true;
        },
        form, characters);
    std::string held;
    std::uint64_t offset = 0;
    for (std::size_t at = 0;;) {
      const std::size_t n = std::min(step, input.size() - at);
      held.append(input.substr(at, n));
      at += n;
      const bool last = at == input.size();
      std::size_t taken = 0;
      std::string error;
      EXPECT_TRUE(pass.Process(held.data(), held.size(), offset, last, taken, error)) << error;
      held.erase(0, taken);
      offset += taken;
      if (last) {
        EXPECT_TRUE(held.empty());
        break;
      }
    }
    return out;
  }
};

// Each filter's hits and what stands beside them: a mark that composes with
// the character before it (also split from it by a read), look-alikes at
// the very start and end, characters beyond the BMP, half-width kana and
// their voiced marks, Hangul jamo, ASCII and line feeds between.
const std::string kTexts[] = {
    "\u301C\u304B\u3099\u3089 \uFF5E\u2014\u2015\u2212\uFF0D\u00A2\u2016\n\u525D\u5265\U00020B9F\u9AD9\u301C",
    "\u0301\u3099leading marks, then e\u0301 and \u00E9, \uFF76\uFF9E\uFF8A\uFF9F\n\n\u1100\u1161\u11A8 \uAC00\u11A8",
    "plain ASCII only, no hit at all\nsecond line\n",
    "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3002\U0001F600\u2460\u3231\u2252\u2261\u222B\u221A\u22A5",
    "\u30AB\u3099\u30AB\u309A\u304B\u3099\u3099\u0323\u0301x\u0301\u0323\n\u3099",
};

// Hits close together and many of them: the stretches join, and past a few
// dozen the rest of a read goes the long way whole.
std::string Dense() {
  std::string text;
  for (int k = 0; k < 60; ++k) text += k % 7 == 0 ? "\u304B\u3099\u301C\n" : "\u304B\u3099\u301Ca\uFF5E ";
  return text;
}

TEST_F(PassThroughTest, EveryFilterGivesTheBytesOfTheWholeTextForEverySplit) {
  for (int filter = 0; filter <= 8; ++filter) {
    // The screens a run may take: the plug-in's own set; the probe's (not
    // for NFC and NFD, whose changes depend on what stands beside); and for
    // those two the platform's.
    std::vector<ChangeScreen> screens;
    std::string error;
    const std::optional<ChangeScreen> probed = ChangeScreen::Probe(*plugin_, filter, error);
    if (filter == 6 || filter == 7) {
      EXPECT_FALSE(probed.has_value()) << filter;
    } else {
      ASSERT_TRUE(probed.has_value()) << filter << ": " << error;
      screens.push_back(*probed);
    }
    const std::optional<std::vector<CodePointRange>> set = plugin_->ChangeSet(filter);
    ASSERT_TRUE(set.has_value()) << filter;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (const CodePointRange& range : *set) ranges.emplace_back(range.first, range.last);
    screens.emplace_back(ranges);
    if (filter == 6 || filter == 7) screens.push_back(ChangeScreen::ForNormalization(filter));
    std::vector<std::string> texts(std::begin(kTexts), std::end(kTexts));
    texts.push_back(Dense());
    for (const ChangeScreen& screen : screens) {
      for (const std::string& text : texts) {
        const std::string want = Whole(filter, text);
        for (std::size_t step = 1; step <= text.size(); ++step) {
          std::size_t longBytes = 0;
          EXPECT_EQ(Passed(screen, filter, text, step, longBytes), want)
              << "filter " << filter << ", reads of " << step << ": " << text;
        }
      }
    }
  }
}

TEST_F(PassThroughTest, ShiftJisGivesTheBytesOfTheWholeTextForEverySplit) {
  // Code page 932 read with what each byte and pair stands for. Pairs whose
  // second byte is ASCII or a lead byte's value (83 60 ム, 83 81 ャ) before
  // a hit (81 60 〜), so that a read cut between them must find where the
  // characters begin; characters written back as other bytes (ED 40, 87 90).
  const std::unique_ptr<platform::ByteCharacters> characters = platform::CodePageByteCharacters(932);
  ASSERT_NE(characters, nullptr);
  std::vector<std::string> texts = {"\x83\x60\x81\x60\x83\x81\x81\x60 \x88\x9F\x81\x60\xED\x40\x87\x90\n\x83\x81",
                                    "\xB6\xDE\x81\x7C\x81\x5B plain \x93\xFA\x96\x7B\x8C\xEA\r\n\x81\x60"};
  for (const std::string& utf8 : kTexts) {
    Encoder encoder(Encoding::CodePage, 932);
    std::string bytes;
    std::string error;
    ASSERT_TRUE(encoder.Encode(platform::Utf16Lenient(utf8), bytes, error)) << error;
    texts.push_back(bytes);
  }
  const auto filtered = [&](int filter, std::string_view bytes) {
    Decoder decoder(Encoding::CodePage, 932);
    std::u16string units, out;
    std::string error, encoded;
    EXPECT_TRUE(decoder.Feed(bytes, units, error) && decoder.Finish(units, error)) << error;
    EXPECT_TRUE(FilterText(*plugin_, filter, units, out, error)) << error;
    Encoder encoder(Encoding::CodePage, 932);
    EXPECT_TRUE(encoder.Encode(out, encoded, error)) << error;
    return encoded;
  };
  for (int filter = 0; filter <= 8; ++filter) {
    std::string error;
    const std::optional<ChangeScreen> screen =
        filter == 6 || filter == 7 ? ChangeScreen::ForNormalization(filter) : ChangeScreen::Probe(*plugin_, filter, error);
    ASSERT_TRUE(screen.has_value()) << error;
    for (const std::string& text : texts) {
      const std::string want = filtered(filter, text);
      for (std::size_t step = 1; step <= text.size(); ++step) {
        const std::string out = PassedWith(
            *screen, text, step, [&](std::string_view bytes) { return filtered(filter, bytes); },
            ByteForm::kCodePage, characters.get());
        ASSERT_EQ(out, want) << "filter " << filter << ", reads of " << step;
      }
    }
  }
}

TEST_F(PassThroughTest, OnlyTheStretchesAroundHitsGoTheLongWay) {
  const ChangeScreen nfc = ChangeScreen::ForNormalization(6);
  std::size_t longBytes = 0;
  const std::string plain = "\u65E5\u672C\u8A9E plain text\n";
  EXPECT_EQ(Passed(nfc, 6, plain + plain, 7, longBytes), plain + plain);
  EXPECT_EQ(longBytes, 0u);
  // か + U+3099 goes from か (where a piece may end) to the space after.
  EXPECT_EQ(Passed(nfc, 6, plain + "\u304B\u3099 " + plain, 1000, longBytes), plain + "\u304C " + plain);
  EXPECT_EQ(longBytes, std::string("\u304B\u3099").size());
}

TEST_F(PassThroughTest, TheNormalizationScreensHoldWhatTheFormsChange) {
  const ChangeScreen nfc = ChangeScreen::ForNormalization(6);
  const ChangeScreen nfd = ChangeScreen::ForNormalization(7);
  struct Case {
    char32_t c;
    bool nfcHit, nfdHit;
  };
  const Case cases[] = {
      {U'a', false, false},    {0x304C, false, true},   {0x3099, true, true},  {0x0301, true, true},
      {0xAC00, false, true},   {0x1161, true, false},   {0x2126, true, true},  {0x65E5, false, false},
      {0x1D15E, true, true},   {0x2F800, true, true},   {0x20B9F, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nfc.Hits(c.c), c.nfcHit) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(nfd.Hits(c.c), c.nfdHit) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(ScreenUtf8, StopsAtHitsBadBytesAndCutCharacters) {
  const ChangeScreen screen({{0x301C, 0x301C}});
  struct Case {
    std::string bytes;
    std::size_t at;
    ScreenStop why;
  };
  const Case cases[] = {
      {"abc", 3, ScreenStop::kEnd},
      {"ab\u301C", 2, ScreenStop::kHit},
      {"\u3042\u3044\u301C", 6, ScreenStop::kHit},
      {std::string("ab\0c", 4), 2, ScreenStop::kBad},
      {"ab\xE3\x81", 2, ScreenStop::kShort},
      {"ab\xE3\x41\x42", 2, ScreenStop::kBad},
      {"\xED\xA0\x80", 0, ScreenStop::kBad},          // a surrogate
      {"\xC0\xAF", 0, ScreenStop::kBad},              // overlong
      {"\xF4\x90\x80\x80", 0, ScreenStop::kBad},      // beyond U+10FFFF
      {"\xF0\x9F\x98\x80\xFF", 4, ScreenStop::kBad},  // after an emoji
      {"\xF0\x9F\x98", 0, ScreenStop::kShort},
  };
  for (const Case& c : cases) {
    ScreenStop why = ScreenStop::kEnd;
    EXPECT_EQ(ScreenUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), 0, c.bytes.size(), screen, why),
              c.at)
        << c.bytes;
    EXPECT_EQ(why, c.why) << c.bytes;
  }
}


// The block screen (32 bytes at a time, at the AVX2 level and above) stops
// where the loop a character at a time stops, for the same reason, from
// starts all along the text: long texts of ASCII, kana and kanji (the leads the blocks
// take), hits among them, Hangul, full-width forms, two- and four-byte
// characters, U+0000 and bytes that are no UTF-8, in random order.
TEST(ScreenUtf8, BlocksStopWhereACharacterAtATimeStops) {
  const std::string pieces[] = {"a",          "plain ascii text, long enough for a block ", "\n",
                                "\u3042\u3044\u3046", "\u6F22\u5B57\u8A9E", "\u304B\u3099", "\u301C",
                                "\uAC00\uD7A3\uAC01\uAC40", "\uFF76\uFF9E\uFF9F", "\u00E9", "\U0001F600", "\uD7B0\uD7FB",
                                std::string(1, '\0'), "\xE3\x81", "\xFF", "\xED\xA0\x80"};
  // Hits the blocks compare exactly (one, six in a row, and ranges that
  // share their first two bytes), hits among Hangul and the half-width
  // forms (whose other 63 code points of the same first two bytes pass),
  // and too many for that.
  const ChangeScreen screens[] = {ChangeScreen::ForNormalization(6), ChangeScreen({{0x301C, 0x301C}}),
                                  ChangeScreen({{0x3041, 0x3043}, {0x3045, 0x3045}, {0x30A1, 0x30A2}}),
                                  ChangeScreen({{0xAC01, 0xAC01}, {0xFF9F, 0xFF9F}}),
                                  ChangeScreen({{0x3000, 0x9FFF}})};
  std::mt19937 random(11);
  using platform::SimdLevel;
  for (int round = 0; round < 30; ++round) {
    std::string text;
    while (text.size() < 3000) {
      // Mostly what passes, so the blocks run far between stops.
      const std::size_t k = random() % 8 < 6 ? random() % 6 : random() % std::size(pieces);
      text += pieces[k];
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (const ChangeScreen& screen : screens) {
      std::size_t differing = 0;
      for (std::size_t from = 0; from < text.size(); from += 1 + random() % 97) {
        const SimdLevel was = platform::testing::LimitSimdLevel(SimdLevel::kSse2);
        ScreenStop wantWhy = ScreenStop::kEnd;
        const std::size_t want = ScreenUtf8(bytes, from, text.size(), screen, wantWhy);
        for (const SimdLevel level : {SimdLevel::kAvx2, SimdLevel::kAvx512}) {
          platform::testing::LimitSimdLevel(level);
          ScreenStop why = ScreenStop::kEnd;
          const std::size_t at = ScreenUtf8(bytes, from, text.size(), screen, why);
          if ((at != want || why != wantWhy) && ++differing <= 3) {
            ADD_FAILURE() << "level " << static_cast<int>(level) << " from " << from << ": " << at << ", not " << want;
          }
          // The screen for several threads stops there too, or before the
          // first character beyond the BMP on the way.
          std::size_t bmpWant = from;
          while (bmpWant < want && bytes[bmpWant] < 0xF0) ++bmpWant;
          const ScreenStop bmpWhy = bmpWant < want ? ScreenStop::kHit : wantWhy;
          const std::size_t bmpAt = ScreenUtf8Bmp(bytes, from, text.size(), screen, why);
          if ((bmpAt != bmpWant || why != bmpWhy) && ++differing <= 3) {
            ADD_FAILURE() << "BMP only, level " << static_cast<int>(level) << " from " << from << ": " << bmpAt
                          << ", not " << bmpWant;
          }
        }
        platform::testing::LimitSimdLevel(was);
      }
      EXPECT_EQ(differing, 0u) << "round " << round << ", screen " << (&screen - screens);
    }
  }
}

TEST(ScreenUtf16, BlocksStopWhereACharacterAtATimeStops) {
  // Pairs whose high half begins no hit and one that does (U+20B9F), lone
  // halves, a high half last, U+0000, and hits among the kana that are
  // compared exactly or by their block.
  const std::u16string pieces[] = {u"a plain line of text\n", u"\u3042\u3044\u3046\u6F22\u5B57", u"\U0001F600",
                                   u"\U00020B9F", u"\u304B\u3099", u"\u301C", u"\uAC00\uFF76",
                                   std::u16string(1, u'\xD800'), std::u16string(1, u'\xDC00'),
                                   std::u16string(1, u'\0'), u"\U0001F600\U0001F601"};
  const ChangeScreen screens[] = {ChangeScreen::ForNormalization(6), ChangeScreen({{0x301C, 0x301C}}),
                                  ChangeScreen({{0x20B9F, 0x20B9F}, {0xAC01, 0xAC01}}),
                                  ChangeScreen({{0x3000, 0x9FFF}})};
  std::mt19937 random(13);
  using platform::SimdLevel;
  for (int round = 0; round < 30; ++round) {
    std::u16string text;
    while (text.size() < 3000) {
      const std::size_t k = random() % 8 < 6 ? random() % 3 : random() % std::size(pieces);
      text += pieces[k];
    }
    for (const bool bigEndian : {false, true}) {
      std::string bytes = quornel::testing::Utf16Bytes(text, bigEndian);
      if (round % 3 == 0) bytes += 'x';  // an odd byte last
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
      for (const ChangeScreen& screen : screens) {
        std::size_t differing = 0;
        for (std::size_t from = 0; from < bytes.size(); from += 2 * (1 + random() % 61)) {
          const SimdLevel was = platform::testing::LimitSimdLevel(SimdLevel::kSse2);
          ScreenStop wantWhy = ScreenStop::kEnd;
          const std::size_t want = ScreenUtf16(p, from, bytes.size(), screen, bigEndian, wantWhy);
          platform::testing::LimitSimdLevel(SimdLevel::kAvx512);
          ScreenStop why = ScreenStop::kEnd;
          const std::size_t at = ScreenUtf16(p, from, bytes.size(), screen, bigEndian, why);
          platform::testing::LimitSimdLevel(was);
          if ((at != want || why != wantWhy) && ++differing <= 3) {
            ADD_FAILURE() << (bigEndian ? "big" : "little") << " endian from " << from << ": " << at << ", not "
                          << want;
          }
        }
        EXPECT_EQ(differing, 0u) << "round " << round << ", screen " << (&screen - screens);
      }
    }
  }
}

TEST(ScreenBlocks, NoneReadsPastTheEndOfItsText) {
  // Each screen over texts that end where the readable memory ends, at
  // every vector level: a block loop that reads one byte too many faults.
  testing::GuardedPage page;
  std::u16string text;
  while (text.size() < 400) text += u"plain \u3042\u6F22\u5B57\uAC00\uFF76\U0001F600\u00E9\u3099\n";
  const std::string utf8 = platform::Utf8Lenient(text);
  const ChangeScreen screens[] = {ChangeScreen::ForNormalization(6), ChangeScreen({{0x301C, 0x301C}})};
  for (const platform::SimdLevel level : testing::SimdLevelsHere()) {
    const testing::ScopedSimdLevel scoped(level);
    for (const ChangeScreen& screen : screens) {
      for (std::size_t n = 0; n <= 300; ++n) {
        ScreenStop why = ScreenStop::kEnd;
        const auto* bytes = page.AtEnd(reinterpret_cast<const unsigned char*>(utf8.data()), n);
        for (std::size_t from = 0; from < n; from = ScreenUtf8(bytes, from, n, screen, why) + 1) {
          (void)ScreenUtf8Bmp(bytes, from, n, screen, why);
        }
        for (const bool bigEndian : {false, true}) {
          const std::string units = testing::Utf16Bytes(text.substr(0, n / 2), bigEndian);
          const auto* at = page.AtEnd(reinterpret_cast<const unsigned char*>(units.data()), units.size());
          for (std::size_t from = 0; from < units.size(); from = ScreenUtf16(at, from, units.size(), screen, bigEndian, why) + 2) {
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quornel::engine
