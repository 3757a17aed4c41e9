// Random UTF-16 text for comparing the library with the plain reference
// versions: biased toward the units where the walks branch.
#pragma once

#include <cstddef>
#include <random>
#include <span>
#include <string>

namespace testing_support {

class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : rng_(seed) {}

  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  // `length` units. About a third come from `interesting` (table sources,
  // their targets), a sixth are surrogates (often the U+20B9F pair), some are
  // U+0000; the rest is kana, kanji and ASCII. Now and then the text starts
  // with U+0000, with lone surrogates, or with both.
  std::u16string Make(std::size_t length, std::span<const char16_t> interesting) {
    std::u16string text;
    text.reserve(length);
    while (text.size() < length) {
      const std::uint32_t r = Below(100);
      if (r < 33 && !interesting.empty()) {
        text.push_back(interesting[Below(static_cast<std::uint32_t>(interesting.size()))]);
      } else if (r < 40) {
        text.push_back(0xD842);
        text.push_back(0xDF9F);
      } else if (r < 44) {
        text.push_back(static_cast<char16_t>(0xD800 + Below(0x400)));
      } else if (r < 48) {
        text.push_back(static_cast<char16_t>(0xDC00 + Below(0x400)));
      } else if (r < 52) {
        text.push_back(static_cast<char16_t>(0xD800 + Below(0x400)));
        text.push_back(static_cast<char16_t>(0xDC00 + Below(0x400)));
      } else if (r < 55) {
        text.push_back(0);
      } else if (r < 70) {
        text.push_back(static_cast<char16_t>(0x3041 + Below(0x5E)));
      } else if (r < 85) {
        text.push_back(static_cast<char16_t>(0x4E00 + Below(0x5200)));
      } else if (r < 95) {
        text.push_back(static_cast<char16_t>(0x20 + Below(0x5F)));
      } else {
        text.push_back(static_cast<char16_t>(Below(0x10000)));
      }
    }
    text.resize(length);  // a pair may have overshot by one
    switch (Below(8)) {
      case 0:
        if (!text.empty()) text[0] = 0;
        break;
      case 1:
        for (std::size_t i = 0; i < text.size() && i < 3; ++i)
          text[i] = 0xDC00 + static_cast<char16_t>(i);
        break;
      case 2:
        if (text.size() >= 2) {
          text[0] = 0xD800;
          text[1] = 0;
        }
        break;
      default:
        break;
    }
    return text;
  }

  // `length` bytes for the element walks of every class of code page: ASCII,
  // Shift_JIS pairs and runs of lead bytes, UTF-8 sequences (some cut
  // short), stray continuation bytes, 0xFE and 0xFF, and zero bytes. Now and
  // then the text ends in a lead byte or starts with continuation bytes.
  std::string MakeBytes(std::size_t length) {
    std::string text;
    const auto put = [&](std::uint32_t b) { text.push_back(static_cast<char>(b)); };
    while (text.size() < length) {
      const std::uint32_t r = Below(100);
      if (r < 25) {
        put(0x20 + Below(0x5F));
      } else if (r < 45) {  // a Shift_JIS pair
        put(Below(2) ? 0x81 + Below(0x1F) : 0xE0 + Below(0x1D));
        put(0x40 + Below(0xBD));
      } else if (r < 52) {  // lead bytes in a row
        for (std::uint32_t k = 1 + Below(5); k > 0; --k) put(0x81 + Below(0x1F));
      } else if (r < 67) {  // a UTF-8 sequence, whole or cut short
        const std::uint32_t kind = Below(3);
        const std::uint32_t size = kind == 0 ? 2 : kind == 1 ? 3 : 4;
        put(kind == 0 ? 0xC2 + Below(0x1E) : kind == 1 ? 0xE3 : 0xF0);
        const std::uint32_t keep = Below(4) == 0 ? Below(size) : size;
        for (std::uint32_t k = 1; k < keep; ++k) put(0x80 + Below(0x40));
      } else if (r < 75) {
        put(0x80 + Below(0x40));
      } else if (r < 80) {
        put(0xF8 + Below(8));  // 0xF8..0xFF: five- and six-byte leads, 0xFE, 0xFF
      } else if (r < 85) {
        put(0);
      } else {
        put(Below(256));
      }
    }
    text.resize(length);
    switch (Below(6)) {
      case 0:
        if (!text.empty()) text.back() = static_cast<char>(0x82);
        break;
      case 1:
        if (!text.empty()) text.front() = static_cast<char>(0x81 + Below(0x30));
        break;
      case 2:
        if (text.size() >= 2) text[text.size() - 2] = static_cast<char>(0xE3);
        break;
      default:
        break;
    }
    return text;
  }

  // Ill-formed and combining UTF-16: what Make gives, with combining marks,
  // a high surrogate before a zero unit and a text that opens with a
  // combining mark or a low surrogate.
  std::u16string MakeUnits(std::size_t length) {
    static constexpr char16_t kMarks[] = {0x0300, 0x0301, 0x3099, 0x309A, 0xFE0F, 0x0CBF,
                                          0x200D, 0xFF9E, 0x0041, 0xD800, 0xDC00, 0x0000};
    std::u16string text = Make(length, kMarks);
    if (text.size() >= 3 && Below(4) == 0) {
      const std::size_t at = Below(static_cast<std::uint32_t>(text.size() - 1));
      text[at] = 0xD83D;
      text[at + 1] = 0;
    }
    if (!text.empty() && Below(5) == 0) text[0] = Below(2) ? 0x0301 : 0xDE00;
    return text;
  }

 private:
  std::mt19937 rng_;
};

// Lengths around the block and chunk widths the walks use, plus a few odd ones.
inline constexpr std::size_t kInterestingLengths[] = {
    0,  1,   2,   3,   7,   15,  16,  17,  31,   32,   33,   63,   64,
    65, 127, 255, 256, 257, 511, 512, 513, 1000, 2047, 2048, 2049, 4097};

}  // namespace testing_support
