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
// where every primary composite lies; each plane's table is made on first
// use, in one call into JavaScript.
#include "platform/web/browser_unicode.h"

#include <emscripten.h>

#include <array>
#include <memory>
#include <mutex>

// Writes the properties of the 65,536 code points of `plane` to `out`. The
// body reaches JavaScript through a C string on one line and this
// emscripten's JSON metadata, which takes no backslash: none is written, and
// there are no line comments inside.
//
// Most of a plane is plain: blocks of 64 code points that NFKD leaves as
// they are (so NFD does too: every canonical decomposition is also a
// compatibility one) and that hold no mark (every character of a nonzero
// combining class is a mark). Each character of such a block is its own
// decomposition and a starter, so its properties follow from whether it
// joins what stands before it; the rest are asked one at a time. The same
// blocks hold no composite, so the search for joining characters skips
// them too. The Hangul syllables (U+AC00-U+D7A3) all have the same
// properties: each decomposes (arithmetically) into jamo that start with a
// leading consonant, which joins nothing, and each is in NFC and NFKC.
// web/unicode_properties_check.cpp compares the result with the
// one-at-a-time walk (joining characters found one at a time too) for every
// code point of planes 0 to 2.
EM_JS(void, quornel_plane_properties, (int plane, std::uint16_t* out), {
  const kBlock = 64;
  const oneByOne = !!Module.quornelPropertiesOneByOne;
  const blockText = (first) => {
    if (first < 0x10000) {
      const units = new Array(kBlock);
      for (let k = 0; k < kBlock; ++k) units[k] = first + k;
      return String.fromCharCode.apply(null, units);
    }
    let s = "";
    for (let c = first; c < first + kBlock; ++c) s += String.fromCodePoint(c);
    return s;
  };
  const inSurrogates = (first) => first <= 0xDFFF && first + kBlock > 0xD800;
  const inHangulSyllables = (first) => first >= 0xAC00 && first + kBlock - 1 <= 0xD7A3;
  const findJoins = (byBlocks) => {
    const joins = new Set();
    for (let first = 0; first < 0x20000; first += kBlock) {
      if (byBlocks && !inSurrogates(first)) {
        const block = blockText(first);
        if (block.normalize("NFD") === block) continue;
      }
      for (let c = first; c < first + kBlock; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const s = String.fromCodePoint(c);
        const d = s.normalize("NFD");
        if (d === s || d.normalize("NFC") !== s) continue;
        const points = Array.from(d);
        joins.add(points[points.length - 1].codePointAt(0));
      }
    }
    return joins;
  };
  if (!Module.quornelJoinsBackward) Module.quornelJoinsBackward = findJoins(true);
  const joins = oneByOne ? findJoins(false) : Module.quornelJoinsBackward;
  const mark = new RegExp("^" + String.fromCharCode(92) + "p{M}", "u");
  const anyMark = new RegExp(String.fromCharCode(92) + "p{M}", "u");
  const ypogegrammeni = String.fromCharCode(0x345);
  const leadsWithStarter = (d) => {
    const first = d.codePointAt(0);
    return first !== 0x345 && (ypogegrammeni + d).normalize("NFD").charCodeAt(0) === 0x345;
  };
  const base = plane * 0x10000;
  const view = HEAPU16.subarray(out >> 1, (out >> 1) + 0x10000);
  const plainBits = 1 | 2 | 4 | 8 | 16 | 64 | 128 | 256 | 512;
  const plainJoinBits = 2 | 8 | 16 | 128 | 512;
  const hangulBits = 1 | 4 | 16 | 64 | 128 | 256 | 512;
  for (let i = 0; i < 0x10000; i += kBlock) {
    if (!oneByOne && !inSurrogates(base + i)) {
      if (inHangulSyllables(base + i)) {
        view.fill(hangulBits, i, i + kBlock);
        continue;
      }
      const block = blockText(base + i);
      if (block.normalize("NFKD") === block && !anyMark.test(block)) {
        for (let k = i; k < i + kBlock; ++k) view[k] = joins.has(base + k) ? plainJoinBits : plainBits;
        continue;
      }
    }
    for (let k = i; k < i + kBlock; ++k) {
      const c = base + k;
      const s = String.fromCodePoint(c);
      const d = s.normalize("NFD");
      const kd = s.normalize("NFKD");
      const join = joins.has(c);
      let bits = 0;
      if (s.normalize("NFC") === s && !join) bits |= 1;
      if (d === s) bits |= 2;
      if (s.normalize("NFKC") === s && !join) bits |= 4;
      if (kd === s) bits |= 8;
      const starter = leadsWithStarter(d);
      if (starter) bits |= 16;
      if (mark.test(s)) bits |= 32;
      if (starter && !joins.has(d.codePointAt(0))) bits |= 64;
      if (starter) bits |= 128;
      const kStarter = leadsWithStarter(kd);
      if (kStarter && !joins.has(kd.codePointAt(0))) bits |= 256;
      if (kStarter) bits |= 512;
      view[k] = bits;
    }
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

struct Plane {
  std::once_flag made;
  std::unique_ptr<std::uint16_t[]> bits;
};

}  // namespace

std::uint16_t Properties(char32_t c) {
  if (c >= kPlanes * kPlaneSize) return 0;
  static std::array<Plane, kPlanes> planes;
  Plane& plane = planes[c >> 16];
  std::call_once(plane.made, [&plane, c] {
    plane.bits = std::make_unique<std::uint16_t[]>(kPlaneSize);
    MakePlaneProperties(static_cast<int>(c >> 16), plane.bits.get());
  });
  return plane.bits[c & 0xFFFF];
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

void MakePlaneProperties(int plane, std::uint16_t* out) { quornel_plane_properties(plane, out); }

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
