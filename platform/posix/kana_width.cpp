// Hiragana and katakana, full and half width: the mappings of LCMAP_HIRAGANA,
// LCMAP_KATAKANA, LCMAP_FULLWIDTH and LCMAP_HALFWIDTH. Every character they
// touch is in the BMP, so they work unit by unit and leave surrogates alone.
#include <algorithm>

#include "platform/posix/locale_mapping.h"
#include "tables/width_forms/width_forms.h"

namespace quornel::platform::posix {
namespace {

using widthforms::VoicedKana;
using widthforms::WidthPair;

// Hiragana and katakana stand 0x60 apart, from ぁ/ァ to ゖ/ヶ and for the
// iteration marks ゝゞ/ヽヾ. Outside those ranges nothing maps: ヷヸヹヺ have no
// hiragana letters, the digraphs ゟ and ヿ no counterparts, ・ and ー and the
// voiced marks serve both scripts, and half-width katakana are left to the
// width flags (LCMAP_HIRAGANA keeps ｶ as it is).
constexpr char16_t kKanaOffset = 0x60;

bool IsMappedHiragana(char16_t u) {
  return (u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E;
}
bool IsMappedKatakana(char16_t u) {
  return (u >= 0x30A1 && u <= 0x30F6) || u == 0x30FD || u == 0x30FE;
}

// Unicode's data pairs the half-width voiced marks with the combining ones;
// the spacing marks ゛ ゜ have no width pair there. Windows gives both kinds
// the half-width mark, and a half-width mark with no letter to join, or a
// spacing one, the combining mark when made full width.
constexpr char16_t kHalfVoiced = 0xFF9E;
constexpr char16_t kHalfSemiVoiced = 0xFF9F;
constexpr char16_t kSpacingVoiced = 0x309B;
constexpr char16_t kSpacingSemiVoiced = 0x309C;
constexpr char16_t kVoiced = 0x3099;
constexpr char16_t kSemiVoiced = 0x309A;

// In Japanese text the byte 5C is the yen sign, so Windows keeps the
// backslash and the full-width reverse solidus apart: the one width pair of
// Unicode's data it does not map, either way.
constexpr char16_t kBackslash = 0x005C;
constexpr char16_t kFullBackslash = 0xFF3C;

// The other form of `u` in `pairs` sorted by `key`, or 0 when it has none.
template <char16_t WidthPair::*Key, char16_t WidthPair::*Value>
char16_t Lookup(std::span<const WidthPair> pairs, char16_t u) {
  if (u == kBackslash || u == kFullBackslash) return 0;
  const auto it = std::lower_bound(pairs.begin(), pairs.end(), u,
                                   [](const WidthPair& p, char16_t v) { return p.*Key < v; });
  return it != pairs.end() && (*it).*Key == u ? (*it).*Value : 0;
}

// Half width beyond the width pairs: the curly quotes, which Shift_JIS holds
// as the full-width forms of ' and ", and the voiced katakana whose letter
// has no half-width form (ヸ → ヰﾞ): the mark still becomes half width.
struct HalfWidthExtra {
  char16_t full;
  char16_t half[2];
};
constexpr HalfWidthExtra kHalfWidthExtras[] = {
    {0x2018, {u'\'', 0}},       {0x2019, {u'\'', 0}},       {0x201C, {u'"', 0}},
    {0x201D, {u'"', 0}},         {0x30F8, {0x30F0, kHalfVoiced}}, {0x30F9, {0x30F1, kHalfVoiced}},
    {0x30FE, {0x30FD, kHalfVoiced}},
};

const HalfWidthExtra* HalfWidthExtraOf(char16_t u) {
  for (const HalfWidthExtra& extra : kHalfWidthExtras) {
    if (extra.full == u) return &extra;
  }
  return nullptr;
}

char16_t HalfFormOf(char16_t u) {
  return Lookup<&WidthPair::full, &WidthPair::half>(widthforms::WidthPairsByFull(), u);
}
char16_t FullFormOf(char16_t u) {
  return Lookup<&WidthPair::half, &WidthPair::full>(widthforms::WidthPairsByHalf(), u);
}

const VoicedKana* Decompose(char16_t u) {
  const auto table = widthforms::VoicedKatakana();
  const auto it = std::lower_bound(table.begin(), table.end(), u,
                                   [](const VoicedKana& k, char16_t v) { return k.composed < v; });
  return it != table.end() && it->composed == u ? &*it : nullptr;
}

// The katakana letter `base` with `mark`, or 0. A linear walk: the table has
// a few dozen rows, and only a half-width letter before a mark gets here.
char16_t Compose(char16_t base, char16_t mark) {
  for (const VoicedKana& k : widthforms::VoicedKatakana()) {
    if (k.base == base && k.mark == mark) return k.composed;
  }
  return 0;
}

}  // namespace

void ToHiragana(std::u16string& text) {
  for (char16_t& u : text) {
    if (IsMappedKatakana(u)) u = static_cast<char16_t>(u - kKanaOffset);
  }
}

void ToKatakana(std::u16string& text) {
  for (char16_t& u : text) {
    if (IsMappedHiragana(u)) u = static_cast<char16_t>(u + kKanaOffset);
  }
}

// A voiced katakana becomes two units (ガ → ｶﾞ), so the result may be longer.
// Hiragana, and katakana such as ヵ and ヰ, have no half-width forms and stay.
std::u16string ToHalfWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t u : text) {
    if (const VoicedKana* k = Decompose(u)) {
      out.push_back(HalfFormOf(k->base));
      out.push_back(HalfFormOf(k->mark));
    } else if (const HalfWidthExtra* extra = HalfWidthExtraOf(u)) {
      out.push_back(extra->half[0]);
      if (extra->half[1] != 0) out.push_back(extra->half[1]);
    } else if (u == kSpacingVoiced) {
      out.push_back(kHalfVoiced);
    } else if (u == kSpacingSemiVoiced) {
      out.push_back(kHalfSemiVoiced);
    } else if (const char16_t half = HalfFormOf(u); half != 0) {
      out.push_back(half);
    } else {
      out.push_back(u);
    }
  }
  return out;
}

// A half-width letter and the half-width mark after it become one letter
// where one exists (ｶﾞ → ガ, ﾊﾟ → パ), so the result may be shorter. A mark
// that joins nothing, and a spacing mark, become the combining mark
// (ｱﾞ → ア + U+3099).
std::u16string ToFullWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == kHalfVoiced || u == kSpacingVoiced) {
      out.push_back(kVoiced);
      continue;
    }
    if (u == kHalfSemiVoiced || u == kSpacingSemiVoiced) {
      out.push_back(kSemiVoiced);
      continue;
    }
    const char16_t full = FullFormOf(u);
    if (full == 0) {
      out.push_back(u);
      continue;
    }
    if (i + 1 < text.size() && (text[i + 1] == kHalfVoiced || text[i + 1] == kHalfSemiVoiced)) {
      if (const char16_t composed = Compose(full, FullFormOf(text[i + 1])); composed != 0) {
        out.push_back(composed);
        ++i;
        continue;
      }
    }
    out.push_back(full);
  }
  return out;
}

}  // namespace quornel::platform::posix
