// Text read in the wrong encoding (文字化け), repaired: UTF-8 read as CP932
// (縺薙ｓ縺ｫ縺｡縺ｯ), Shift_JIS read as Windows-1252 (‚±‚ñ‚É‚¿‚Í), UTF-8
// read as Latin-1 (ã“ã‚“ã«ã¡ã¯), EUC-JP read as CP932 (､ｳ､ｳ), and the
// other pairs of an original encoding and a wrong reading in readings.h,
// each stretch on its own, so a clean field beside a garbled one stays as
// it is.
//
// A stretch is repaired only when the repaired text reads as far likelier
// Japanese than what is there (japanese_model.h); where the wrong reading
// lost bytes (CP932's ・ for a pair it could not read) the lost bytes are
// chosen among those the original's structure allows, by the same model,
// and the repair says how sure it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quornel::engine::repair {

struct Change {
  std::size_t start = 0;  // UTF-16 units of the text given
  std::size_t end = 0;
  std::u16string before;
  std::u16string after;
  std::string chain;       // "UTF-8 read as CP932"
  double confidence = 0;   // 0-1: the chance that `after` is what was written
  bool lossy = false;      // the wrong reading lost bytes, which were guessed
  [[nodiscard]] bool Sure() const { return !lossy && confidence >= 0.99; }
};

struct Repaired {
  std::u16string text;
  std::vector<Change> changes;  // in order, not overlapping
};

struct RepairOptions {
  // A repair less sure than this is not made (nor listed).
  double minConfidence = 0.5;
};

// Repairs every garbled stretch of `text`.
[[nodiscard]] Repaired RepairText(std::u16string_view text, const RepairOptions& options = {});

// Whether `text` holds what a wrong reading makes and clean text seldom
// has (a character clean text almost never holds, or two close together of
// those it holds alone: ©, é), or the escape into JIS X 0208 of ISO-2022-JP
// ("$B") without its ESC: without one there is nothing to repair.
[[nodiscard]] bool MayBeGarbled(std::u16string_view text);

// Whether `c` is what a wrong reading makes (a sign or letter 1252 or 437
// reads, a half-width katakana, a C1 control, U+FFFD, a kanji 932 reads
// from UTF-8's bytes): a line holding none of them, nor "$B" or "$@", has
// nothing to repair. For a caller that walks the text anyway.
[[nodiscard]] bool IsTrigger(char32_t c);

// RepairText, for a caller that found the triggers itself: repairs the
// lines holding the places `triggers` (in order; each an IsTrigger
// character or a "$B" or "$@"), which is the same where they are all.
[[nodiscard]] Repaired RepairTriggered(std::u16string_view text, std::span<const std::size_t> triggers,
                                       const RepairOptions& options = {});

// A line of UTF-8 text that was repaired.
struct RepairedLine {
  std::size_t start = 0;  // its bytes in the text, without the line break
  std::size_t end = 0;
  std::u16string text;    // as it was
  Repaired repaired;      // changes in UTF-16 units of `text`
};

// How many sure repairs of each kind of damage a text holds (a kind each
// of chain and pass).
struct Damage {
  std::array<std::uint32_t, 32> sure{};
  Damage& operator+=(const Damage& other);
  bool operator==(const Damage&) const = default;
  // The kinds common enough for the text to be known to be damaged so, a
  // bit each.
  [[nodiscard]] std::uint32_t Known() const;
};

// What RepairUtf8 repaired: the lines it changed, in order, and the damage
// its sure repairs showed before it knew of any.
struct Utf8Repaired {
  std::vector<RepairedLine> lines;
  Damage damage;
};

// The same repair as RepairText's on UTF-8 text, a line at a time, reading
// only the lines that hold a character some wrong reading makes, or "$B" or
// "$@": the rest, nearly all of clean text, are screened as bytes and
// passed over. Nullopt where the bytes are not UTF-8, which are for the
// caller to decode (and refuse or read) itself.
//
// A text whose sure repairs show it was damaged some way throughout is
// read again with that known, and its stretches alone among ASCII need less
// evidence to be taken for the same damage. For a text repaired in parts,
// `whole` is the sum of the parts' `damage`: each part repaired again with
// it is repaired as in the whole text.
[[nodiscard]] std::optional<Utf8Repaired> RepairUtf8(std::string_view bytes, const RepairOptions& options = {},
                                                     const Damage* whole = nullptr);

}  // namespace quornel::engine::repair
