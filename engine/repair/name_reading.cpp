/*
 * Reads a stored name whose encoding is unknown by trying strict decoders in turn: UTF-8 first,
 * then CP932 and EUC-JP in the order the encoding guess favours, then CP437. Each try goes through
 * Strictly, which gives nullopt when any byte fails to decode, so the first encoding that reads
 * the whole name wins.
 */
#include "engine/repair/name_reading.h"

#include <string>

#include "engine/codec/text_codec.h"
#include "engine/guess/encoding_guess.h"
#include "platform/unicode_text.h"

namespace quornel::engine::repair {
namespace {

// `raw` read strictly in `encoding`, as UTF-8.
std::optional<std::string> Strictly(Encoding encoding, std::uint32_t codePage, std::string_view raw) {
  Decoder decoder(encoding, codePage, false);
  std::u16string text;
  std::string error;
  if (!decoder.Feed(raw, text, error) || !decoder.Finish(text, error)) return std::nullopt;
  return platform::Utf8Lenient(text);
}

}  // namespace

std::optional<NameReading> ReadStoredName(std::string_view raw) {
  bool ascii = true;
  for (const char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::nullopt;
  if (auto utf8 = Strictly(Encoding::Utf8, 0, raw)) return NameReading{std::move(*utf8), "UTF-8"};
  const EncodingGuess guess = GuessEncoding(raw);
  const bool eucFirst = guess.encoding == Guessed::kEucJp;
  // Two passes: when eucFirst is true this tries 51932 and then 932; otherwise it tries 932 and
  // then 51932.
  for (const bool euc : {eucFirst, !eucFirst}) {
    if (auto name = Strictly(Encoding::CodePage, euc ? 51932 : 932, raw)) {
      return NameReading{std::move(*name), euc ? "EUC-JP" : "CP932"};
    }
  }
  if (auto name = Strictly(Encoding::CodePage, 437, raw)) return NameReading{std::move(*name), "CP437"};
  return std::nullopt;
}

}  // namespace quornel::engine::repair
