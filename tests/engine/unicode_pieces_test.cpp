// The UTF-8 and UTF-16 codecs of the host fed in pieces cut anywhere, inside
// a character too, against the same text fed whole: the same text out, or
// the same error at the same offset. UTF-16 input is also held against a
// plain reading of the rules, with a fault planted at every place.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/codec/text_codec.h"

namespace {

using quornel::engine::Decoder;
using quornel::engine::Encoder;
using quornel::engine::Encoding;

struct Result {
  bool ok;
  std::string bytes;  // the decoded text as UTF-16 bytes, or the encoded bytes
  std::string error;
  bool operator==(const Result&) const = default;
};

Result Decode(const std::string& bytes, const std::vector<std::size_t>& cuts,
              Encoding encoding = Encoding::Utf8) {
  Decoder decoder(encoding, 932);
  std::u16string text;
  std::string error;
  bool ok = true;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= cuts.size() && ok; ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : bytes.size();
    ok = decoder.Feed(std::string_view(bytes).substr(from, to - from), text, error);
    from = to;
  }
  if (ok) ok = decoder.Finish(text, error);
  return {ok, std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size()), error};
}

Result Encode(const std::u16string& text, const std::vector<std::size_t>& cuts) {
  Encoder encoder(Encoding::Utf8, 932);
  std::string bytes;
  std::string error;
  bool ok = true;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= cuts.size() && ok; ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
    ok = encoder.Encode(std::u16string_view(text).substr(from, to - from), bytes, error);
    from = to;
  }
  if (ok) ok = encoder.Finish(bytes, error);
  return {ok, bytes, error};
}

// Japanese text long enough for the vector paths, with one fault (or none)
// between characters or inside one.
TEST(Utf8Pieces, DecodingCutAnywhereGivesTheWholeResult) {
  const std::vector<std::string> pieces = {"a", "\n", "\xC3\xA9", "\xE3\x81\x82", "\xE6\xBC\xA2",
                                           "\xF0\xA0\xAE\x9F"};
  const std::vector<std::string> faults = {"", "\xFF", "\x80", "\xC0\x80", "\xED\xA0\x80",
                                           "\xF4\x90\x80\x80", std::string(1, '\0'), "\xE3\x81"};
  std::mt19937 rng(2);
  for (const std::string& fault : faults) {
    std::string bytes;
    while (bytes.size() < 70) bytes += pieces[rng() % pieces.size()];
    bytes.insert(rng() % bytes.size(), fault);
    const Result whole = Decode(bytes, {});
    if (fault.empty()) {
      ASSERT_TRUE(whole.ok) << whole.error;
    }
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      ASSERT_EQ(Decode(bytes, {cut}), whole) << "cut at " << cut;
      ASSERT_EQ(Decode(bytes, {cut / 2, cut}), whole) << "cuts at " << cut / 2 << ", " << cut;
    }
  }
}

TEST(Utf8Pieces, EncodingCutAnywhereGivesTheWholeResult) {
  const std::u16string pieces[] = {u"a", u"\u00E9", u"\u3042", u"\u6F22", u"\U00020B9F"};
  const std::u16string faults[] = {u"", u"\xD800", u"\xDC00", u"\xD800\xD800"};
  std::mt19937 rng(3);
  for (const std::u16string& fault : faults) {
    std::u16string text;
    while (text.size() < 60) text += pieces[rng() % std::size(pieces)];
    text.insert(rng() % text.size(), fault);
    const Result whole = Encode(text, {});
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      ASSERT_EQ(Encode(text, {cut}), whole) << "cut at " << cut;
    }
  }
}

// UTF-16 as the host reads it, a unit at a time: U+0000 and unpaired
// surrogates refused at the offset of their first byte, with the text
// before them kept.
Result ReadUtf16Plainly(const std::u16string& units) {
  std::u16string text;
  char16_t high = 0;
  std::size_t highAt = 0;
  const auto fail = [&](const char* what, char16_t u, std::size_t at) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
    const std::string name = u == 0 ? std::string(what) : std::string(what) + " U+" + hex;
    return Result{false, std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size()),
                  name + " at byte offset " + std::to_string(at)};
  };
  for (std::size_t k = 0; k < units.size(); ++k) {
    const char16_t u = units[k];
    if (high != 0) {
      if (u < 0xDC00 || u > 0xDFFF) return fail("unpaired surrogate", high, highAt);
      text += high;
      text += u;
      high = 0;
    } else if (u == 0) {
      return fail("NUL character", 0, 2 * k);
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      high = u;
      highAt = 2 * k;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return fail("unpaired surrogate", u, 2 * k);
    } else {
      text += u;
    }
  }
  if (high != 0) return fail("unpaired surrogate", high, highAt);
  return {true, std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size()), ""};
}

std::string Utf16Bytes(const std::u16string& units, bool bigEndian) {
  std::string bytes;
  for (const char16_t u : units) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

// Long enough for the block paths (64 units), with a fault at every place.
TEST(Utf16Pieces, DecodingMatchesThePlainRulesWithAFaultAnywhere) {
  const std::u16string pieces[] = {u"a", u"\n", u"\u3042", u"\u6F22", u"\U00020B9F", u"\uFFFD"};
  const std::u16string faults[] = {u"", std::u16string(1, u'\0'), u"\xD800", u"\xDC00",
                                   u"\xDBFF" u"a"};
  std::mt19937 rng(5);
  for (const bool bigEndian : {false, true}) {
    const Encoding encoding = bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE;
    for (const std::u16string& fault : faults) {
      std::u16string text;
      while (text.size() < 200) text += pieces[rng() % std::size(pieces)];
      for (std::size_t at = 0; at <= text.size(); at += fault.empty() ? text.size() + 1 : 1) {
        std::u16string units = text;
        units.insert(at, fault);
        const std::string bytes = Utf16Bytes(units, bigEndian);
        const Result whole = Decode(bytes, {}, encoding);
        ASSERT_EQ(whole, ReadUtf16Plainly(units)) << "fault at " << at;
        const std::size_t cut = (at * 7 + 3) % (bytes.size() + 1);  // odd cuts too
        ASSERT_EQ(Decode(bytes, {cut}, encoding), whole) << "fault at " << at << ", cut at " << cut;
      }
    }
  }
}

}  // namespace
