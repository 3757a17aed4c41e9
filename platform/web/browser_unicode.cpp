// The browser's normalization, and the properties derived from it.
//
// JavaScript offers the four forms and the general category (\p{M}) but no
// quick check, combining class or boundary; they are derived here, per code
// point, the way the Unicode standard defines them:
// - a form's quick check is no where the form changes the character alone,
//   and for the composing forms maybe where the character is the second of a
//   primary composite's pair (it may join what stands before it);
// - a character's decomposition starts with class 0 unless the canonical
//   ordering moves its first character before U+0345 (class 240, the
//   highest, held by U+0345 alone);
// - a form has a boundary before a character whose decomposition starts with
//   class 0 and, for the composing forms, with a character that joins nothing
//   before it.
// "Starter" is thus the class of the decomposition's first character, which
// differs from the character's own class only for a few characters that
// decompose (U+0F73, U+0344), none of which passes a quick check.
//
// The second characters of the pairs come from one pass over planes 0 and 1,
// where every primary composite lies; the properties are made 64 code
// points at a time, when one of them is first asked for.
#include "platform/web/browser_unicode.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/unicode_text.h"

// The JavaScript below reaches the module through a C string on one line
// and this emscripten's JSON metadata, which takes no backslash: none is
// written, and there are no line comments inside.
//
// Several characters are normalized in one call, with U+0000 between them:
// U+0000 has no decomposition, class 0 and composes with nothing, so
// nothing crosses it and the result splits back into the characters' own.

// Finds the characters that join what stands before them: the last
// characters of the canonical decompositions of the primary composites,
// which all lie in planes 0 and 1. `units` holds every code point of the two
// planes in order (65,536 units, then 65,536 pairs). Writes up to `room` of
// them to `out` and returns how many there are; keeps them for
// quornel_block_properties. Stretches of 1,024 code points that NFD leaves
// as they are hold no composite, nor do their blocks of 64. The Hangul
// syllables compose arithmetically, with the vowel (U+1161-U+1175) and the
// trailing consonant jamo (U+11A8-U+11C2), so theirs are not asked.
EM_JS(int, quornel_find_joins, (const char16_t* units, std::uint32_t* out, int room), {
  const separator = String.fromCharCode(0);
  const textAt = (unit, count) => {
    let s = "";
    for (let i = 0; i < count; i += 8192) {
      s += String.fromCharCode.apply(null, HEAPU16.subarray(unit + i, unit + Math.min(count, i + 8192)));
    }
    return s;
  };
  const composites = [];
  const decompositions = [];
  for (let plane = 0; plane < 2; ++plane) {
    const width = plane + 1;
    const planeUnit = (units >> 1) + plane * 0x10000;
    for (let stretch = 0; stretch < 0x10000; stretch += 1024) {
      const text = textAt(planeUnit + stretch * width, 1024 * width);
      if (text.normalize("NFD") === text) continue;
      for (let block = 0; block < 1024; block += 64) {
        const first = plane * 0x10000 + stretch + block;
        if (first >= 0xAC00 && first + 63 <= 0xD7A3) continue;
        const blockText = text.slice(block * width, (block + 64) * width);
        if (blockText.normalize("NFD") === blockText) continue;
        const chars = Array.from(blockText);
        const ds = chars.join(separator).normalize("NFD").split(separator);
        for (let k = 0; k < chars.length; ++k) {
          if (ds[k] === chars[k]) continue;
          composites.push(chars[k]);
          decompositions.push(ds[k]);
        }
      }
    }
  }
  const recomposed = decompositions.join(separator).normalize("NFC").split(separator);
  const joins = new Set();
  for (let c = 0x1161; c <= 0x1175; ++c) joins.add(c);
  for (let c = 0x11A8; c <= 0x11C2; ++c) joins.add(c);
  for (let i = 0; i < composites.length; ++i) {
    if (recomposed[i] !== composites[i]) continue;
    const points = Array.from(decompositions[i]);
    joins.add(points[points.length - 1].codePointAt(0));
  }
  Module.quornelJoinsBackward = joins;
  let n = 0;
  for (const c of joins) {
    if (n < room) HEAPU32[(out >> 2) + n] = c;
    ++n;
  }
  return n;
});

// Whether the `length` units at `text` are plain: NFKD leaves them as they
// are (so NFD does too: every canonical decomposition is also a
// compatibility one) and they hold no mark (every character of a nonzero
// combining class is a mark).
EM_JS(int, quornel_plain, (const char16_t* text, int length), {
  if (!Module.quornelAnyMark) Module.quornelAnyMark = new RegExp(String.fromCharCode(92) + "p{M}", "u");
  const s = String.fromCharCode.apply(null, HEAPU16.subarray(text >> 1, (text >> 1) + length));
  return s.normalize("NFKD") === s && !Module.quornelAnyMark.test(s) ? 1 : 0;
});

// Writes the properties of the 64 code points from `first` (a multiple of
// 64) to `out`, asking each form of the block's characters in one call; or,
// with `oneByOne`, of each character on its own, the joining characters
// found one at a time too (the walk web/unicode_properties_check.cpp
// compares the rest with).
EM_JS(void, quornel_block_properties, (int first, std::uint16_t* out, int oneByOne), {
  const kBlock = 64;
  const separator = String.fromCharCode(0);
  const findJoinsOneByOne = () => {
    const joins = new Set();
    for (let c = 0; c < 0x20000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const s = String.fromCodePoint(c);
      const d = s.normalize("NFD");
      if (d === s || d.normalize("NFC") !== s) continue;
      const points = Array.from(d);
      joins.add(points[points.length - 1].codePointAt(0));
    }
    return joins;
  };
  const mark = new RegExp("^" + String.fromCharCode(92) + "p{M}", "u");
  const ypogegrammeni = String.fromCharCode(0x345);
  const leadsWithStarter = (d) =>
    d.codePointAt(0) !== 0x345 && (ypogegrammeni + d).normalize("NFD").charCodeAt(0) === 0x345;
  const view = HEAPU16.subarray(out >> 1, (out >> 1) + kBlock);
  const bitsOf = (s, d, kd, nfc, nfkc, starter, kStarter, joins) => {
    const join = joins.has(s.codePointAt(0));
    let bits = 0;
    if (nfc === s && !join) bits |= 1;
    if (d === s) bits |= 2;
    if (nfkc === s && !join) bits |= 4;
    if (kd === s) bits |= 8;
    if (starter) bits |= 16;
    if (mark.test(s)) bits |= 32;
    if (starter && !joins.has(d.codePointAt(0))) bits |= 64;
    if (starter) bits |= 128;
    if (kStarter && !joins.has(kd.codePointAt(0))) bits |= 256;
    if (kStarter) bits |= 512;
    return bits;
  };
  const chars = new Array(kBlock);
  for (let k = 0; k < kBlock; ++k) chars[k] = String.fromCodePoint(first + k);
  if (oneByOne) {
    if (!Module.quornelJoinsOneByOne) Module.quornelJoinsOneByOne = findJoinsOneByOne();
    for (let k = 0; k < kBlock; ++k) {
      const s = chars[k];
      const d = s.normalize("NFD");
      const kd = s.normalize("NFKD");
      view[k] = bitsOf(s, d, kd, s.normalize("NFC"), s.normalize("NFKC"), leadsWithStarter(d), leadsWithStarter(kd),
                       Module.quornelJoinsOneByOne);
    }
    return;
  }
  const each = (strings, form) => strings.join(separator).normalize(form).split(separator);
  const ds = each(chars, "NFD");
  const kds = each(chars, "NFKD");
  const nfcs = each(chars, "NFC");
  const nfkcs = each(chars, "NFKC");
  const dLeads = each(ds.map((d) => ypogegrammeni + d), "NFD");
  const kdLeads = each(kds.map((d) => ypogegrammeni + d), "NFD");
  for (let k = 0; k < kBlock; ++k) {
    const starter = ds[k].codePointAt(0) !== 0x345 && dLeads[k].charCodeAt(0) === 0x345;
    const kStarter = kds[k].codePointAt(0) !== 0x345 && kdLeads[k].charCodeAt(0) === 0x345;
    view[k] = bitsOf(chars[k], ds[k], kds[k], nfcs[k], nfkcs[k], starter, kStarter, Module.quornelJoinsBackward);
  }
});

// Normalizes `length` units at `text` to form `form` (0 C, 1 D, 2 KC, 3 KD)
// and writes what fits of the result to `out`; returns the result's length.
EM_JS(int, quornel_normalize, (int form, const char16_t* text, int length, char16_t* out, int room), {
  const units = HEAPU16.subarray(text >> 1, (text >> 1) + length);
  let s = "";
  for (let i = 0; i < length; i += 8192) {
    s += String.fromCharCode.apply(null, units.subarray(i, Math.min(i + 8192, length)));
  }
  const r = s.normalize(["NFC", "NFD", "NFKC", "NFKD"][form]);
  const n = Math.min(r.length, room);
  const view = HEAPU16.subarray(out >> 1, (out >> 1) + n);
  for (let i = 0; i < n; ++i) view[i] = r.charCodeAt(i);
  return r.length;
});

namespace quornel::platform::web {
namespace {

constexpr int kPlanes = 17;
constexpr std::size_t kPlaneSize = 0x10000;
constexpr std::size_t kBlock = 64;
// Set in a table entry once its block is made.
constexpr std::uint16_t kMade = 1 << 15;

constexpr std::uint16_t kPlainBits =
    kYesC | kYesD | kYesKC | kYesKD | kStarter | kBoundaryC | kBoundaryD | kBoundaryKC | kBoundaryKD;
// A plain character that joins what stands before it (a vowel jamo).
constexpr std::uint16_t kPlainJoinBits = kYesD | kYesKD | kStarter | kBoundaryD | kBoundaryKD;
// A Hangul syllable: it decomposes (arithmetically) into jamo that start
// with a leading consonant, which joins nothing, and is in NFC and NFKC.
constexpr std::uint16_t kHangulBits =
    kYesC | kYesKC | kStarter | kBoundaryC | kBoundaryD | kBoundaryKC | kBoundaryKD;
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;

// The characters of planes 0 and 1 that join what stands before them.
class Joins {
 public:
  Joins() {
    std::u16string units;
    units.reserve(3 * kPlaneSize);
    for (char32_t c = 0; c < 2 * kPlaneSize; ++c) AppendUtf16(units, c);
    std::vector<std::uint32_t> found(1024);
    int count = quornel_find_joins(units.data(), found.data(), static_cast<int>(found.size()));
    if (static_cast<std::size_t>(count) > found.size()) {
      found.resize(static_cast<std::size_t>(count));
      count = quornel_find_joins(units.data(), found.data(), count);
    }
    for (int i = 0; i < count; ++i) {
      const char32_t c = found[static_cast<std::size_t>(i)];
      if (c < 2 * kPlaneSize) bits_[c] = true;
    }
  }

  [[nodiscard]] bool Has(char32_t c) const { return c < 2 * kPlaneSize && bits_[c]; }

 private:
  std::bitset<2 * kPlaneSize> bits_;
};

// The properties of the 64 code points from `first`: the Hangul syllables
// and plain blocks from what is known of them (the joining characters
// aside), the rest from the block's forms.
void MakeBlock(char32_t first, std::uint16_t* out) {
  static const Joins joins;
  if (first >= kHangulFirst && first + kBlock - 1 <= kHangulLast) {
    std::fill(out, out + kBlock, kHangulBits);
    return;
  }
  std::u16string text;
  for (char32_t c = first; c < first + kBlock; ++c) AppendUtf16(text, c);
  if (quornel_plain(text.data(), static_cast<int>(text.size())) != 0) {
    for (std::size_t k = 0; k < kBlock; ++k) out[k] = joins.Has(first + k) ? kPlainJoinBits : kPlainBits;
    return;
  }
  quornel_block_properties(static_cast<int>(first), out, 0);
}

}  // namespace

// A plane's table is allocated on first use, and each block of 64 code
// points made when one of them is first asked for: a Japanese text touches
// a few hundred blocks of the 4,352. The web build runs on one thread.
std::uint16_t Properties(char32_t c) {
  if (c >= kPlanes * kPlaneSize) return 0;
  static std::array<std::unique_ptr<std::uint16_t[]>, kPlanes> planes;
  std::unique_ptr<std::uint16_t[]>& plane = planes[c >> 16];
  if (!plane) plane = std::make_unique<std::uint16_t[]>(kPlaneSize);
  const std::size_t at = c & 0xFFFF;
  if ((plane[at] & kMade) == 0) {
    std::uint16_t* block = &plane[at & ~(kBlock - 1)];
    MakeBlock(c & ~char32_t{kBlock - 1}, block);
    for (std::size_t k = 0; k < kBlock; ++k) block[k] |= kMade;
  }
  return static_cast<std::uint16_t>(plane[at] & ~kMade);
}

// A full mapping of several characters (U+00DF to "SS") has no simple one.
EM_JS(int, quornel_simple_uppercase, (int c), {
  const upper = Array.from(String.fromCodePoint(c).toUpperCase());
  return upper.length === 1 ? upper[0].codePointAt(0) : c;
});

char32_t SimpleUppercase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
  return static_cast<char32_t>(quornel_simple_uppercase(static_cast<int>(c)));
}

void MakePlaneProperties(int plane, std::uint16_t* out, bool oneByOne) {
  for (std::size_t i = 0; i < kPlaneSize; i += kBlock) {
    const char32_t first = static_cast<char32_t>(plane * kPlaneSize + i);
    if (oneByOne) {
      quornel_block_properties(static_cast<int>(first), out + i, 1);
    } else {
      MakeBlock(first, out + i);
    }
  }
}

std::u16string NormalizeText(NormalForm form, std::u16string_view text) {
  const int length = static_cast<int>(text.size());
  // Most texts keep their length or grow a little; the rare one that grows
  // more is normalized a second time into the room it asked for.
  std::u16string out(text.size() + text.size() / 4 + 16, u'\0');
  int written = quornel_normalize(static_cast<int>(form), text.data(), length, out.data(),
                                  static_cast<int>(out.size()));
  if (static_cast<std::size_t>(written) > out.size()) {
    out.assign(static_cast<std::size_t>(written), u'\0');
    written = quornel_normalize(static_cast<int>(form), text.data(), length, out.data(), written);
  }
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace quornel::platform::web
