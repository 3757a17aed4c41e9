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

#include <cstddef>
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

// Whether `text` holds a character some wrong reading makes and clean
// Japanese seldom has, or the escape into JIS X 0208 of ISO-2022-JP
// ("$B") without its ESC: without one there is nothing to repair.
[[nodiscard]] bool MayBeGarbled(std::u16string_view text);

}  // namespace quornel::engine::repair
