// Runs the two halves of a filter run: one makes pieces of decoded text
// (reading, decoding, cutting), the other filters, encodes and writes them.
// With `overlap` the first half runs on a second thread, at most a few
// pieces ahead, so reading the next piece costs nothing while the plug-in
// filters this one; memory stays bounded by those few pieces. The plug-in is
// only ever called from the calling thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quornel::host {

// Hands one piece to the consuming half; false when that half has stopped.
using EmitPiece = std::function<bool(std::u16string_view piece)>;
// The producing half: emits every piece in order; false with a message on
// failure (or with none when emit returned false).
using ProducePieces = std::function<bool(const EmitPiece& emit, std::string& error)>;
// The consuming half, for one piece: `piece` is followed in memory by a zero
// unit, as the plug-in protocol wants its text. False with a message.
using ConsumePiece = std::function<bool(std::u16string_view piece, std::string& error)>;

// False with the first failure of either half; the other half is stopped.
[[nodiscard]] bool RunPieces(const ProducePieces& produce, const ConsumePiece& consume,
                             bool overlap, std::string& error);

}  // namespace quornel::host
