/*
 * Builds the inputs the differential sections run through both builds. BuildCorpus splits a UTF-16
 * sample into lines, keeps the sample whole, then appends named lines chosen by script and edge
 * case, plus 48 mixed lines drawn from the shared pools. ByteCorpus gives each code page its own
 * byte strings. Code points become UTF-16 through one helper that stores surrogate values alone,
 * so lines can hold lone surrogates on purpose. DecodeUtf8 is strict and EncodeUtf8Loosely is not:
 * a lone surrogate encodes to three bytes that DecodeUtf8 refuses.
 */
#include "tools/differential/corpus.h"

#include <initializer_list>
#include <utility>

namespace differential {
namespace {

void AppendCodePoint(std::u16string& text, std::uint32_t c) {
  // A supplementary code point becomes a pair: U+20B9F less 0x10000 is 0x10B9F, whose top ten bits
  // 0x42 give 0xD842 and low ten bits 0x39F give 0xDF9F. Anything below, surrogate values
  // included, is stored as one unit unchanged.
  if (c >= 0x10000) {
    c -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    text.push_back(static_cast<char16_t>(c));
  }
}

std::u16string Of(std::initializer_list<std::uint32_t> codePoints) {
  std::u16string text;
  for (const std::uint32_t c : codePoints) AppendCodePoint(text, c);
  return text;
}

// Both ends are included: Range(0x3041, 0x3096) gives 86 units.
std::u16string Range(std::uint32_t first, std::uint32_t last) {
  std::u16string text;
  for (std::uint32_t c = first; c <= last; ++c) AppendCodePoint(text, c);
  return text;
}

// Each base followed by a combining mark: the decomposed forms NFC composes
// (and some it cannot).
std::u16string WithMark(std::u16string_view bases, char16_t mark) {
  // Bases are taken unit by unit, so a base outside the BMP would get the mark between its two
  // halves.
  std::u16string text;
  for (const char16_t base : bases) {
    text.push_back(base);
    text.push_back(mark);
  }
  return text;
}

// The pools the mixed lines draw from: what Japanese text is made of, with
// the look-alikes the filters map and the scripts and oddities that meet it.
const std::vector<std::u16string>& Pools() {
  // Each pick indexes this list, so reordering or adding pools changes every mixed line.
  static const std::vector<std::u16string> pools = {
      Range(0x3041, 0x3096),                      // hiragana
      Range(0x30A1, 0x30FA),                      // katakana
      Range(0x4E00, 0x4EFF),                      // kanji
      Of({0x525D, 0x5861, 0x9830, 0x20B9F, 0x5265, 0x586B, 0x982C, 0x53F1}),
      Of({0x20000, 0x2000B, 0x20BB7, 0x29E3D, 0x2123D, 0x2A6B2}),  // CJK Ext B
      Of({0x301C, 0xFF5E, 0x2212, 0xFF0D, 0x2014, 0x2015, 0x2016, 0x2225, 0x203E, 0xFFE3,
          0x00A2, 0xFFE0, 0x00A3, 0xFFE1, 0x00AC, 0xFFE2, 0x2013, 0x2011, 0xFE58, 0xFE63}),
      Range(0xFF61, 0xFF9F),                      // half-width kana
      Range(0x0020, 0x007E),                      // ASCII
      Of({0x0301, 0x0308, 0x0323, 0x3099, 0x309A, 0xFF9E, 0xFF9F}),  // combining and voicing
      Range(0xAC00, 0xAC40),                      // Hangul
      Of({0x1F600, 0x1F44D, 0x1F3FD, 0x1F1EF, 0x1F1F5, 0x200D, 0xFE0F, 0x2764}),
      Of({0xD800, 0xDBFF, 0xDC00, 0xDFFF}),       // lone surrogates
      Range(0x00A0, 0x00FF),                      // Latin-1
      Range(0xFF01, 0xFF5E),                      // full-width ASCII
  };
  return pools;
}

std::vector<CorpusLine> GeneratedLines() {
  std::vector<CorpusLine> lines = {
      {"kana:hiragana", Range(0x3041, 0x3096) + Range(0x3099, 0x309F)},
      {"kana:katakana", Range(0x30A0, 0x30FF)},
      {"kana:small-and-extension", Range(0x31F0, 0x31FF) + Of({0x1B000, 0x1B001, 0x1B11F, 0x1B150})},
      {"kana:voiced-decomposed",
       WithMark(u"かきくけこさしすせそたちつてとはひふへほうゝカキクケコサシスセソタチツテトハヒフヘホウワヰヱヲヽ", 0x3099)},
      {"kana:semi-voiced-decomposed", WithMark(u"はひふへほハヒフヘホかカ", 0x309A)},
      {"kana:voiced-odd-bases", WithMark(u"あんアンaー・", 0x3099)},
      {"kana:precomposed", u"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽゔ ヴヷヸヹヺ"},
      {"halfwidth:katakana", Range(0xFF61, 0xFF9F)},
      {"halfwidth:voiced", u"ｶﾞｷﾞｸﾞｹﾞｺﾞ ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ ｳﾞ ﾜﾞ ｱﾞ ﾝﾟ"},
      {"halfwidth:forms", Range(0xFFA0, 0xFFDC) + Range(0xFFE8, 0xFFEE)},
      {"kanji:common", u"日本語の漢字と表記。東京都千代田区一丁目、会議は午後三時から。"},
      {"kanji:range", Range(0x4E00, 0x4E7F)},
      {"kanji:jisx0213-mapped", Of({0x525D, 0x5861, 0x9830, 0x20B9F, 0x3001, 0x5265, 0x586B, 0x982C, 0x53F1})},
      {"kanji:jisx0213-other", Of({0x4FF1, 0x9DD7, 0x9AD9, 0x5FB7, 0x3402, 0x20B9F, 0x2000B, 0x2123D,
                                   0x2A6B2, 0x29E3D, 0x20BB7, 0x2F9F4, 0x4FF1, 0x5C5B, 0x7E6B})},
      {"kanji:ext-b", Range(0x20000, 0x2001F) + Of({0x2A6D6, 0x2A6DF})},
      {"kanji:ext-c-to-h", Of({0x2A700, 0x2B740, 0x2B820, 0x2CEB0, 0x30000, 0x31350, 0x2EBF0})},
      {"kanji:compatibility", Range(0xF900, 0xF91F) + Range(0xFA0E, 0xFA2D) + Range(0x2F800, 0x2F80F)},
      {"lookalike:wave-dash", u"9時〜17時、9時～17時、〰"},
      {"lookalike:minus", u"−5℃、－5℃、-5℃、‐5、‑5、‒5、–5、﹣5、﹘5"},
      {"lookalike:dashes", u"—―–‒‑‐⸺⸻〜～"},
      {"lookalike:lines", u"‖∥｜|‾￣¯＿_"},
      {"lookalike:currency", u"¢￠£￡¬￢¥￥\\＼¦￤"},
      {"lookalike:all-sources",
       Of({0x2015, 0x2014, 0xFFE3, 0x203E, 0x00A2, 0x00A3, 0x00AC, 0x2016, 0x2212, 0x301C, 0xFF5E,
           0xFF0D, 0xFFE0, 0xFFE1, 0xFFE2, 0x2011, 0x2012, 0x2013, 0xFE58, 0xFE63, 0x2225})},
      {"latin:combining", u"e\u0301 a\u0308\u0304 o\u0302\u0323 q\u0307\u0323 q\u0323\u0307 \u1E9B\u0323 A\u030A \u212B \u2126 n\u0303"},
      {"latin:vietnamese-precomposed", u"Tiếng Việt có dấu: ẩ ậ ễ ợ ữ"},
      {"latin:vietnamese-decomposed", u"Tie\u0302\u0301ng Vie\u0323\u0302t co\u0301 da\u0302\u0301u"},
      {"latin:compatibility", u"ﬁ ﬂ ½ ² ① ㈱ ㌔ ℡ ™ Ⅻ ⅻ ㍻ ㋿ ｱ Ａ"},
      {"latin:latin1", Range(0x00A0, 0x00FF)},
      {"latin:case", u"İı i I ß ẞ ŉ ǅ ǆ Ǆ ﬀ ΐ ς Σ σ ẞß Straße"},
      {"latin:ascii", Range(0x0020, 0x007E)},
      {"latin:fullwidth", Range(0xFF01, 0xFF5E) + Of({0x3000})},
      {"greek-cyrillic", u"Αλφάβητο ΑΒΓΔ αβγδ ς Ёё Йй Русский Ω ω ᾼ ᾳ"},
      {"hangul:syllables", u"한국어 조선말 가각갂 힣"},
      {"hangul:jamo", Of({0x1100, 0x1161, 0x11A8, 0x0020, 0x1112, 0x1161, 0x11AB, 0x0020, 0x1100, 0x1161,
                          0x0020, 0xAC00, 0x11A8, 0x0020, 0x115F, 0x1160})},
      {"hangul:compatibility", Range(0x3131, 0x318E)},
      {"emoji:single", Of({0x1F600, 0x1F603, 0x1F4A9, 0x1F004, 0x2615, 0x2764, 0x00A9, 0x00AE, 0x2122})},
      {"emoji:sequences", Of({0x1F44D, 0x1F3FD, 0x20, 0x1F1EF, 0x1F1F5, 0x20, 0x1F468, 0x200D, 0x1F469,
                              0x200D, 0x1F467, 0x20, 0x2764, 0xFE0F, 0x20, 0x0031, 0xFE0F, 0x20E3})},
      {"surrogates:lone-high", u"a\xD800" u"b"},
      {"surrogates:lone-low", u"a\xDC00" u"b"},
      {"surrogates:at-ends", Of({0xDBFF, 0x3042, 0xDFFF})},
      {"surrogates:reversed", Of({0xDE00, 0xD83D, 0x0041})},
      {"surrogates:pair-then-lone", Of({0x1F600, 0xDE00, 0xD83D})},
      {"surrogates:in-mapping", Of({0x301C, 0xD842, 0x5265, 0xDF9F, 0x20B9F})},
      {"newer:marks-and-letters", Of({0x0C3C, 0x1DFA, 0x16FF0, 0x16FF1, 0x1E030, 0x1E08F, 0xA7C0, 0x31EF, 0x2FFC})},
      // Compositions added to Unicode after 5.1: Dives Akuru (13.0), Tulu-Tigalari (16.0).
      {"newer:compositions", Of({0x11935, 0x11930, 0x20, 0x11938, 0x20, 0x113C2, 0x113C2, 0x20, 0x113C5})},
      {"noncharacters", Of({0xFFFE, 0xFFFF, 0xFDD0, 0xFFFD, 0xFEFF, 0x1FFFE, 0x10FFFF})},
      {"controls", Of({0x0009, 0x000A, 0x000D, 0x001B, 0x007F, 0x0085, 0x2028, 0x2029, 0x200B, 0x00AD})},
  };
  // Mixed lines: 48 lines of 32 code points, each from a pool picked anew.
  Lcg random(20240601);
  const std::vector<std::u16string>& pools = Pools();
  for (int line = 1; line <= 48; ++line) {
    std::u16string text;
    for (int k = 0; k < 32; ++k) {
      const std::u16string& pool = pools[random.Below(static_cast<std::uint32_t>(pools.size()))];
      // Pools are lists of code points in UTF-16: pick a start that is no
      // low surrogate of a pair, and take the whole pair.
      std::size_t at = random.Below(static_cast<std::uint32_t>(pool.size()));
      // In the lone-surrogate pool, landing on 0xDC00 steps back to 0xDBFF, which then takes
      // 0xDC00 with it, giving the pair U+10FC00 rather than two lone units. So a line holds 32
      // code points but between 32 and 64 units.
      const bool isLow = pool[at] >= 0xDC00 && pool[at] <= 0xDFFF;
      if (isLow && at > 0 && pool[at - 1] >= 0xD800 && pool[at - 1] <= 0xDBFF) --at;
      text.push_back(pool[at]);
      const bool isHigh = pool[at] >= 0xD800 && pool[at] <= 0xDBFF;
      if (isHigh && at + 1 < pool.size() && pool[at + 1] >= 0xDC00 && pool[at + 1] <= 0xDFFF) {
        text.push_back(pool[at + 1]);
      }
    }
    // Names run mixed:1 to mixed:48, so a line keeps its key while the seed and pools stay the
    // same.
    lines.push_back({"mixed:" + std::to_string(line), std::move(text)});
  }
  return lines;
}

}  // namespace

std::vector<CorpusLine> BuildCorpus(std::u16string_view sample) {
  std::vector<CorpusLine> corpus;
  int number = 0;
  std::size_t start = 0;
  // A trailing line feed adds no empty line, since the loop stops once start reaches the end; two
  // line feeds in a row add an empty one. An empty sample gives no numbered lines but still gives
  // sample:all.
  while (start < sample.size()) {
    std::size_t end = sample.find(u'\n', start);
    if (end == std::u16string_view::npos) end = sample.size();
    std::u16string line(sample.substr(start, end - start));
    // Only a carriage return just before a line feed, or at the very end, is dropped; one
    // elsewhere stays in the line.
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    corpus.push_back({"sample:" + std::to_string(++number), std::move(line)});
    start = end + 1;
  }
  // The whole sample keeps its line feeds and carriage returns, so conversions also see text
  // across line breaks; the generated lines follow it.
  corpus.push_back({"sample:all", std::u16string(sample)});
  for (CorpusLine& line : GeneratedLines()) corpus.push_back(std::move(line));
  return corpus;
}

bool DecodeUtf8(std::string_view bytes, std::u16string& out) {
  // When false is returned, out holds whatever was decoded before the bad byte.
  out.clear();
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::uint32_t c = 0;
    std::size_t n = 0;
    std::uint32_t least = 0;
    // Leads C0, C1 and F5 to FF, and continuation bytes met as leads, fall to the final else and
    // fail; E0 and F0 pass here and are caught as overlong below.
    if (b < 0x80) { c = b; n = 1; }
    else if (b >= 0xC2 && b <= 0xDF) { c = b & 0x1F; n = 2; least = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { c = b & 0x0F; n = 3; least = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { c = b & 0x07; n = 4; least = 0x10000; }
    else return false;
    // A sequence cut off by the end of the input fails rather than being read past the end.
    if (i + n > bytes.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // E3 81 82 builds 0x3, then 0xC1, then 0x3042, which passes. E0 80 80 builds 0, below 0x800,
    // and fails as overlong. ED A0 80 builds 0xD800 and fails as a surrogate. F4 90 80 80 builds
    // 0x110000 and fails as too large.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    AppendCodePoint(out, c);
    i += n;
  }
  return true;
}

std::string EncodeUtf8Loosely(std::u16string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a high unit followed by a low one is joined: D842 DF9F gives 0x10000 + 0x10800 + 0x39F
    // = 0x20B9F, written F0 A0 AE 9F.
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // A lone surrogate falls to the three-byte branch, so 0xD800 becomes ED A0 80, bytes
    // DecodeUtf8 rejects; this is how lone surrogates reach UTF8ToAnsi in the line encoders.
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return bytes;
}

std::vector<std::string> ByteCorpus(std::uint32_t codePage) {
  std::vector<std::string> strings;
  // The seed depends on the code page, so each code page gets its own strings.
  Lcg random(codePage * 7919ull + 17);
  for (int n = 0; n < 24; ++n) {
    std::string bytes;
    const int length = 8 + static_cast<int>(random.Below(40));
    for (int k = 0; k < length; ++k) {
      // Of the ten kinds, four give ASCII, four a byte from 0x81 up, and two any nonzero byte, so
      // lead bytes often stand next to bytes that cannot follow them.
      const std::uint32_t kind = random.Below(10);
      std::uint32_t b = 0;
      if (kind < 4) b = 0x20 + random.Below(0x5F);       // ASCII
      else if (kind < 8) b = 0x81 + random.Below(0x7E);  // the usual lead-byte range
      else b = 1 + random.Below(0xFF);                   // anything but zero
      bytes.push_back(static_cast<char>(b));
    }
    strings.push_back(std::move(bytes));
  }
  // A zero byte inside: the counting routines stop there.
  strings.push_back(std::string("\x82\xA0" "a\0" "\x82\xA2", 6));
  // The result holds 25 strings. The fixed one is given its length of 6 because construction from
  // a plain pointer would stop at its zero byte. Its literal is split after \xA0 so that the a is
  // not read as a further hex digit.
  return strings;
}

}  // namespace differential
