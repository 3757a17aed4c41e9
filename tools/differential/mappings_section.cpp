// TuStrConv with every LCMapString flag combination the platform notes list,
// and the normalization forms through TuNormalize.
#include <algorithm>
#include <numeric>
#include <iterator>
#include <string>

#include "textunits/TextUnits.h"
#include "tools/differential/sections.h"

namespace differential {
namespace {

struct Mapping {
  std::uint32_t flags;
  std::uint32_t locale;
};

// The kana, width and case mappings and the combinations Windows refuses,
// in Japanese; the case mappings also in Turkish and English; the locales
// with a meaning of their own and one that does not exist; byte reversal
// and the Chinese script mappings, which the observed implementation lacks.
constexpr Mapping kMappings[] = {
    {0x00000100, 0x0411}, {0x00000200, 0x0411}, {0x00100000, 0x0411}, {0x00200000, 0x0411},
    {0x00400000, 0x0411}, {0x00800000, 0x0411}, {0x00600000, 0x0411}, {0x00900000, 0x0411},
    {0x00500000, 0x0411}, {0x00A00000, 0x0411}, {0x00400100, 0x0411}, {0x00800200, 0x0411},
    {0x01000100, 0x0411}, {0x01000200, 0x0411}, {0x00300000, 0x0411}, {0x00000300, 0x0411},
    {0x00C00000, 0x0411}, {0x00000000, 0x0411}, {0x00000001, 0x0411}, {0x00000800, 0x0411},
    {0x02000000, 0x0411}, {0x04000000, 0x0411}, {0x02000000, 0x0804}, {0x04000000, 0x0404},
    {0x00000200, 0x041F}, {0x01000200, 0x041F}, {0x01000100, 0x041F}, {0x00000200, 0x0409},
    {0x00000100, 0x0409}, {0x00000200, 0x0400}, {0x00000200, 0x0800}, {0x00000200, 0x007F},
    {0x00000200, 0x9999},
};

constexpr std::uint32_t kSortKey = 0x00000400;

std::string MappingKey(const Mapping& m) {
  return "flags=" + Hex(m.flags, 8) + " locale=" + Hex(m.locale, 4);
}

// Shift_JIS texts for the byte overload (LCMapStringA in the locale's code
// page): か が カ ガ ｶﾞ a A ａ Ａ, and ヴ ゔ ヵ ー 〜 ～ with half-width ｳﾞ.
const std::string kShiftJisTexts[] = {
    "\x82\xA9\x82\xAA\x83\x4A\x83\x4B\xB6\xDE\x20\x61\x41\x82\x81\x82\x60",
    "\x83\x94\x82\xF4\x83\x95\x81\x5B\x81\x60\xB3\xDE\x20\x96\xBE\x8E\x9A",
    "\x82\xA9",
};

}  // namespace

void RunStringMappings(const std::vector<CorpusLine>& corpus, Records& out) {
  for (const Mapping& mapping : kMappings) {
    const std::string key = MappingKey(mapping);
    for (const CorpusLine& line : corpus) {
      out.Put("TuStrConv", key + " line=" + line.name,
              UnitsHex(TuStrConv(line.text, mapping.flags, mapping.locale)));
    }
    for (std::size_t i = 0; i < std::size(kShiftJisTexts); ++i) {
      const ByteString result = TuStrConv(ByteString(kShiftJisTexts[i], 932), mapping.flags, mapping.locale);
      out.Put("TuStrConv.bytes", key + " sjis=" + std::to_string(i + 1),
              BytesHex(result.bytes()) + " tag=" + std::to_string(result.tag()));
    }
  }
  // Sort keys are each implementation's own bytes: what is compared is their
  // shape (the key, through its zero byte, fits the first half of the units
  // and the rest are zero) and the order they put the corpus in.
  std::vector<std::u16string> keys;
  for (const CorpusLine& line : corpus) {
    const std::u16string key = TuStrConv(line.text, kSortKey, 0x0411);
    const std::string bytes(reinterpret_cast<const char*>(key.data()), key.size() * 2);
    const std::size_t end = bytes.find_last_not_of('\0');
    const bool fits = end != std::string::npos && end + 2 <= key.size();
    out.Put("TuStrConv.sortkey-shape", "line=" + line.name, fits ? "key-in-first-half" : "other");
    keys.push_back(key);
  }
  std::vector<std::int64_t> order(corpus.size());
  std::iota(order.begin(), order.end(), 0);
  const auto keyBytes = [&](std::int64_t i) {
    const std::u16string& k = keys[static_cast<std::size_t>(i)];
    return std::string(reinterpret_cast<const char*>(k.data()), k.size() * 2);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int64_t a, std::int64_t b) { return keyBytes(a) < keyBytes(b); });
  out.Put("TuStrConv.sortkey-order", "locale=0411", Joined(order));

  // The mappings and the normalization forms on every BMP unit alone, so
  // that a difference shows the character it comes from.
  constexpr std::uint32_t kUnitFlags[] = {0x00000100, 0x00000200, 0x00100000, 0x00200000,
                                          0x00400000, 0x00800000, 0x01000100, 0x01000200};
  for (const std::uint32_t flags : kUnitFlags) {
    for (std::uint32_t block = 0; block < 0x100; ++block) {
      std::vector<std::string> tokens;
      for (std::uint32_t low = 0; low < 0x100; ++low) {
        const std::u16string unit(1, static_cast<char16_t>(block << 8 | low));
        tokens.push_back(UnitsHex(TuStrConv(unit, flags, 0x0411)));
      }
      out.PutBlock("TuStrConv.unit", "flags=" + Hex(flags, 8) + " locale=0411 block=" + Hex(block, 2), tokens);
    }
  }
  constexpr TNORM_FORM kUnitForms[] = {NormalizationC, NormalizationD, NormalizationKC, NormalizationKD};
  for (const TNORM_FORM form : kUnitForms) {
    for (std::uint32_t block = 0; block < 0x100; ++block) {
      std::vector<std::string> tokens;
      for (std::uint32_t low = 0; low < 0x100; ++low) {
        const std::u16string unit(1, static_cast<char16_t>(block << 8 | low));
        WideString result;
        const bool ok = TuNormalize(unit, result, form);
        tokens.push_back((ok ? "" : "!F:") + UnitsHex(result));
      }
      out.PutBlock("TuNormalize.unit", "form=" + std::to_string(form) + " block=" + Hex(block, 2), tokens);
    }
  }

  constexpr TNORM_FORM kForms[] = {NormalizationC, NormalizationD, NormalizationKC,
                                   NormalizationKD, NormalizationOther};
  for (const TNORM_FORM form : kForms) {
    for (const CorpusLine& line : corpus) {
      WideString result;
      const bool ok = TuNormalize(line.text, result, form);
      out.Put("TuNormalize", "form=" + std::to_string(form) + " line=" + line.name,
              (ok ? "" : "!F:") + UnitsHex(result));
      out.Put("TuIsNormalized", "form=" + std::to_string(form) + " line=" + line.name,
              TuIsNormalized(line.text, form) ? "1" : "0");
    }
  }
}

}  // namespace differential
