// The host's chunker: the pieces it hands out put together are the text fed
// in, none is empty, and each but the last ends after a line feed or before
// a character that normalization and the other filters never join to what
// precedes it (told here by ICU directly), never inside a pair. After a Flush
// no whole piece is left waiting. A sink that says no stops it, and Flush or
// Finish says so.
//
// Input: the first byte gives the target size, the second the long-line
// size, the third the piece the sink refuses (0: none). Each further byte
// adds a unit (line feeds, ASCII, kana, voiced sound marks, U+0301,
// surrogates, ideographs, or a unit from the next two bytes) or, at 0xF0 and
// above, flushes what was added.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "engine/pipeline/chunker.h"
#include "fuzz/check.h"

namespace qh = quornel::engine;

namespace {

using quornel::fuzz::Check;

// Whether text[i] begins a code point that is no mark and a boundary of
// both normalization forms.
bool CleanBoundary(std::u16string_view text, std::size_t i) {
  if (i == 0 || i >= text.size() || U16_IS_TRAIL(text[i])) return false;
  UChar32 c = text[i];
  if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
    c = U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
  }
  UErrorCode error = U_ZERO_ERROR;
  return (U_GET_GC_MASK(c) & U_GC_M_MASK) == 0 &&
         icu::Normalizer2::getNFCInstance(error)->hasBoundaryBefore(c) &&
         icu::Normalizer2::getNFDInstance(error)->hasBoundaryBefore(c);
}

char16_t Unit(const std::uint8_t* data, std::size_t size, std::size_t& i) {
  static constexpr char16_t kUnits[] = {
      u'\n', u'\n', u'a', u'Z', u' ', u'\r', u'\x3042', u'\x304B', u'\x30AB', u'\x30FC',
      u'\x3099', u'\x309A', u'\x0301', u'\xD842', u'\xDFB7', u'\x4E00', u'\x9FFF', u'\xFF76', u'\x00E9',
      u'\xAC00', u'\x1161', u'\x11A8',
  };
  const std::uint8_t b = data[i++];
  if (b < 0xE0) return kUnits[b % std::size(kUnits)];
  if (i + 2 > size) return u'x';
  const auto u = static_cast<char16_t>(data[i] | data[i + 1] << 8);
  i += 2;
  return u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t target = 1 + data[0] % 32;
  const std::size_t longLine = data[1] % 64;
  const std::size_t refuseAt = data[2] % 16;  // 1-based; 0 never

  std::vector<std::u16string> pieces;
  bool refused = false;
  qh::Chunker chunker(target, longLine, [&](std::u16string_view piece) {
    Check(!refused, "the chunker went on after the sink said no");
    pieces.emplace_back(piece);
    if (pieces.size() == refuseAt) refused = true;
    return !refused;
  });

  std::u16string text;
  bool ok = true;
  for (std::size_t i = 3; i < size && ok;) {
    if (data[i] >= 0xF0) {
      ++i;
      ok = chunker.Flush();
      Check(ok == !refused, "Flush does not report whether the sink said no");
      if (!ok) break;
      // Nothing left that could have gone: shorter than the target, or no
      // line end and either short of a long line or with no safe cut.
      const std::u16string& rest = chunker.Buffer();
      const std::size_t cuttable =
          rest.size() > qh::Chunker::kKeptBack ? rest.size() - qh::Chunker::kKeptBack : rest.size();
      Check(rest.size() < target ||
                (rest.find(u'\n') == std::u16string::npos &&
                 (rest.size() < longLine ||
                  qh::Chunker::SafeCut(std::u16string_view(rest).substr(0, cuttable)) == 0)),
            "Flush left a piece it could have handed out");
      continue;
    }
    const char16_t u = Unit(data, size, i);
    text.push_back(u);
    chunker.Buffer().push_back(u);
  }
  if (ok) {
    ok = chunker.Finish();
    Check(ok == !refused, "Finish does not report whether the sink said no");
  }

  for (const std::u16string& piece : pieces) Check(!piece.empty(), "an empty piece");
  std::u16string joined;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::u16string& piece = pieces[k];
    joined += piece;
    if (k + 1 == pieces.size() || piece.back() == u'\n') continue;
    const std::u16string pair = piece + pieces[k + 1];
    Check(CleanBoundary(pair, piece.size()), "a piece ends where a filter may look across");
  }
  if (ok) {
    Check(joined == text, "the pieces do not make up the text");
    Check(chunker.Buffer().empty(), "Finish left text behind");
  } else {
    Check(text.compare(0, joined.size(), joined) == 0, "the pieces are not the front of the text");
  }
  return 0;
}
