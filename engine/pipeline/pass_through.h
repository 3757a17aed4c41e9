// Filtering text (UTF-8, UTF-16 of one byte order, or a code page of a byte
// table) without decoding what the filter leaves alone.
//
// In ordinary Japanese text a filter changes almost nothing: NFC finds
// nothing to compose, the look-alike filters a few characters a page. So
// the bytes are screened for the code points the filter may change (a
// ChangeScreen), validating as they go, and the stretches with none are
// written as they were read. Only a stretch around a hit goes the long way
// (decoded, filtered, encoded): from the last place before it where a piece
// may end to the first such place after it (Chunker::CleanStart), so that
// the filter sees what it would see in a piece the chunker cut. The result
// is the same, byte for byte, as filtering the whole text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page_stream.h"

namespace quornel::engine {

class PluginHost;

// The code points a filter may change: a bit for each.
class ChangeScreen {
 public:
  // The code points in the inclusive ranges.
  explicit ChangeScreen(const std::vector<std::pair<char32_t, char32_t>>& ranges);

  // NFC (filter 6) or NFD (7): every code point whose quick check is not
  // yes, and every mark. Made from the platform's ranges of them, or where
  // it has none from its properties, the BMP at once and the other planes a
  // block at a time as text reaches them.
  static ChangeScreen ForNormalization(int filter);

  // For a plug-in that does not say: every code point goes through the
  // filter once, and those that come back changed are hits. Nullopt (with
  // `error` when the plug-in failed) when the filter does not treat each
  // line on its own, as then no screen can tell, and for NFC and NFD, whose
  // changes depend on what stands beside a character.
  static std::optional<ChangeScreen> Probe(PluginHost& plugin, int filter, std::string& error);

  // Whether `c` (a scalar value) may be changed by the filter. Not safe
  // from several threads at once (the planes beyond the BMP fill in).
  [[nodiscard]] bool Hits(char32_t c) const {
    const std::uint64_t word = bits_[c >> 6];
    if (c >= 0x10000 && !filled_[c >> kBlockShift]) return Fill(c);
    return ((word >> (c & 63)) & 1) != 0;
  }
  // The same for a code point of the BMP.
  [[nodiscard]] bool HitsBmp(char32_t c) const { return ((bits_[c >> 6] >> (c & 63)) & 1) != 0; }
  // Whether some ASCII character is a hit.
  [[nodiscard]] bool HitsAscii() const { return asciiHits_; }

  // The hits among the three-byte characters of leads E3-E9 (kana and the
  // common kanji, nearly all of Japanese text) as their bytes, when they
  // are few enough to compare with directly; `hotExact` false when not.
  static constexpr std::size_t kMostHotTriples = 8;
  struct Triple {
    unsigned char b[3];
  };
  [[nodiscard]] const std::vector<Triple>& HotTriples() const { return hotTriples_; }
  // The same as the block loops compare them: runs of hits that share their
  // first two bytes, each with the ranges of its third bytes.
  struct ThirdRange {
    unsigned char first;
    unsigned char span;  // the last byte less the first
  };
  struct HotGroup {
    unsigned char first;
    unsigned char second;
    std::size_t rangesBegin;  // into HotThirds()
    std::size_t rangesEnd;
  };
  [[nodiscard]] const std::vector<HotGroup>& HotGroups() const { return hotGroups_; }
  [[nodiscard]] const std::vector<ThirdRange>& HotThirds() const { return hotThirds_; }
  [[nodiscard]] bool HotExact() const { return hotExact_; }
  // For each lead byte E0-EF: whether none of the 4,096 code points its
  // three-byte characters stand for is a hit (E0, whose second bytes have
  // a narrower range, says no; ED's range is checked where it is used).
  [[nodiscard]] const std::array<bool, 16>& HitlessLeads() const { return hitlessLeads_; }
  // The same for each pair of a lead E0-EF and a second byte 80-BF (64
  // code points): a bit per pair, bit (second & 7) of byte
  // ((lead & 0x0F) << 3 | (second & 0x3F) >> 3). The pairs of E0 and ED
  // that are no UTF-8 (overlong, surrogates) say no.
  [[nodiscard]] const std::array<std::uint8_t, 128>& HitlessPairs() const { return hitlessPairs_; }
  // For each block of 64 code points of the BMP (c >> 6): whether none is a
  // hit, a bit per block, bit (block & 15) of word (block >> 4). The
  // surrogates' blocks say no.
  [[nodiscard]] const std::array<std::uint16_t, 64>& HitlessBlocks() const { return hitlessBlocks_; }
  // For each high surrogate (its low ten bits): whether none of the 1,024
  // code points beyond the BMP it begins is a hit, laid out the same way.
  [[nodiscard]] const std::array<std::uint16_t, 64>& HitlessHighs() const { return hitlessHighs_; }

 private:
  static constexpr unsigned kBlockShift = 12;
  ChangeScreen();
  bool Fill(char32_t c) const;
  void Set(char32_t c) { bits_[c >> 6] |= std::uint64_t{1} << (c & 63); }
  // Sets asciiHits_, hotTriples_ and hotExact_ from the BMP's bits.
  void Summarize();

  mutable std::vector<std::uint64_t> bits_;
  // Planes beyond the BMP are asked `lazy_` a block at a time; without it
  // every block is filled.
  mutable std::vector<bool> filled_;
  std::function<bool(char32_t)> lazy_;
  bool asciiHits_ = false;
  std::vector<Triple> hotTriples_;
  std::vector<HotGroup> hotGroups_;
  std::vector<ThirdRange> hotThirds_;
  bool hotExact_ = true;
  std::array<bool, 16> hitlessLeads_{};
  std::array<std::uint8_t, 128> hitlessPairs_{};
  std::array<std::uint16_t, 64> hitlessBlocks_{};
  std::array<std::uint16_t, 64> hitlessHighs_{};
};

// Why a screen stopped: nothing left, a hit, bytes that are no UTF-8 (or a
// U+0000, which no filter is given), or a character the bytes end inside.
enum class ScreenStop { kEnd, kHit, kBad, kShort };

// From `from`, the first place in bytes[0..n) where the screen stops, and
// why; n with kEnd when it does not.
[[nodiscard]] std::size_t ScreenUtf8(const unsigned char* bytes, std::size_t from, std::size_t n,
                                     const ChangeScreen& screen, ScreenStop& why);

// The same for UTF-16 of either byte order: a lone surrogate is bad, an odd
// byte or a high surrogate at the end short.
[[nodiscard]] std::size_t ScreenUtf16(const unsigned char* bytes, std::size_t from, std::size_t n,
                                      const ChangeScreen& screen, bool bigEndian, ScreenStop& why);

// The same, but stopping before every character beyond the BMP as if it were
// a hit (kHit): it reads only the BMP's bits, which never change once the
// screen is made, so several threads may screen with one screen at once.
[[nodiscard]] std::size_t ScreenUtf8Bmp(const unsigned char* bytes, std::size_t from, std::size_t n,
                                        const ChangeScreen& screen, ScreenStop& why);

// What a screen found in advance: from `from`, a character's first byte, the
// bytes up to `to` pass (ScreenUtf8Bmp stopped there).
struct KnownClean {
  std::size_t from = 0;
  std::size_t to = 0;
};

// Screens bytes[0..n) ahead of the pass, on any thread: from the first
// character that begins in them (they may start inside one) to where one
// may be bad, stepping over each character the screen stops at (a hit, or
// one beyond the BMP), and puts the stretches that pass into `clean`, in
// order; at most `most` of them.
void ScreenAhead(const unsigned char* bytes, std::size_t n, const ChangeScreen& screen, std::size_t most,
                 std::vector<KnownClean>& clean);

// The byte forms a pass takes: a code page of a byte table is read with
// its ByteCharacters.
enum class ByteForm { kUtf8, kUtf16LE, kUtf16BE, kCodePage };

class PassThrough {
 public:
  // Writes bytes as they were read.
  using Write = std::function<bool(std::string_view bytes)>;
  // Takes `bytes` the long way; `offset` is their place in the input and
  // `last` says the input ends with them. The bytes are whole characters
  // cut where a piece may end, unless they hold what the screen refused,
  // which the long way reports as the decoder does.
  using LongWay = std::function<bool(std::string_view bytes, std::uint64_t offset, bool last)>;

  PassThrough(const ChangeScreen& screen, Write write, LongWay longWay, ByteForm form = ByteForm::kUtf8,
              const platform::ByteCharacters* codePage = nullptr)
      : screen_(screen), write_(std::move(write)), longWay_(std::move(longWay)), form_(form), codePage_(codePage) {}

  // Takes what it can of data[0..n), the input from offset `offset` on:
  // `taken` bytes; the caller gives the rest again, with what follows, next
  // time (an incomplete character at the end, and a stretch around a hit
  // still waiting for the place where it may end). With `last` it takes all.
  // False when a write or the long way failed (which say why), or when
  // the long way took bytes the screen refused (`error` says so). `clean`
  // spares the screen the stretches of data screened already (ScreenAhead).
  [[nodiscard]] bool Process(const char* data, std::size_t n, std::uint64_t offset, bool last,
                             std::size_t& taken, std::string& error, std::span<const KnownClean> clean = {});

 private:
  const ChangeScreen& screen_;
  Write write_;
  LongWay longWay_;
  ByteForm form_;
  const platform::ByteCharacters* codePage_;
};

}  // namespace quornel::engine
