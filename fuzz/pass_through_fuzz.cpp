// UTF-8 (or UTF-16LE, or Shift_JIS) passed through where a filter changes nothing,
// against the filter on the whole text: the bytes must be the same, however the input is split
// into reads. The filter is one the fuzz build has without the plug-in:
// NFC or NFD from ICU (with the screens the run uses), or a map that moves
// the code points of a few ranges by one, with a screen of those ranges.
// Input that is no UTF-8 (or holds U+0000) must reach the long way, which
// refuses it, and the pass must stop there.
//
// Input: the first byte chooses the filter (and for the map, the next four
// bytes two ranges of 64 code points from U+0000 to U+FFFF), the next the
// size of the reads (1-64) and in its top two bits the form: UTF-8, UTF-8
// whose reads come screened ahead, UTF-16LE, or code page 932; the rest is
// the text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "engine/codec/text_codec.h"
#include "engine/pipeline/pass_through.h"
#include "platform/code_page_stream.h"
#include "fuzz/check.h"

namespace qe = quornel::engine;

namespace {

using quornel::fuzz::Check;

// Whether `bytes` is UTF-8 without U+0000 (what the screen lets through).
bool PlainUtf8(std::string_view bytes) {
  static const qe::ChangeScreen none(std::vector<std::pair<char32_t, char32_t>>{});
  qe::ScreenStop why = qe::ScreenStop::kEnd;
  const std::size_t stop =
      qe::ScreenUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), 0, bytes.size(), none, why);
  return stop == bytes.size() && why == qe::ScreenStop::kEnd;
}

// The same for UTF-16LE.
bool PlainUtf16(std::string_view bytes) {
  static const qe::ChangeScreen none(std::vector<std::pair<char32_t, char32_t>>{});
  qe::ScreenStop why = qe::ScreenStop::kEnd;
  const std::size_t stop =
      qe::ScreenUtf16(reinterpret_cast<const unsigned char*>(bytes.data()), 0, bytes.size(), none, false, why);
  return stop == bytes.size() && why == qe::ScreenStop::kEnd;
}

// UTF-8 of plain UTF-16LE, and back.
std::string Utf8Of16(std::string_view bytes) {
  icu::UnicodeString text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.append(static_cast<UChar>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}
std::string Utf16Of8(std::string_view bytes) {
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  std::string out;
  for (int32_t i = 0; i < text.length(); ++i) {
    out += static_cast<char>(text[i] & 0xFF);
    out += static_cast<char>(text[i] >> 8);
  }
  return out;
}

// Code page 932 as the engine's decoder reads it (and refuses it), and as
// its encoder writes it.
bool PlainCp932(std::string_view bytes) {
  qe::Decoder decoder(qe::Encoding::CodePage, 932);
  std::u16string units;
  std::string error;
  return decoder.Feed(bytes, units, error) && decoder.Finish(units, error);
}
std::string Utf8OfCp932(std::string_view bytes) {
  qe::Decoder decoder(qe::Encoding::CodePage, 932);
  std::u16string units;
  std::string error;
  Check(decoder.Feed(bytes, units, error) && decoder.Finish(units, error), "plain code page 932 decodes");
  std::string out;
  icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
  return out;
}
std::string Cp932Of8(std::string_view bytes) {
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  qe::Encoder encoder(qe::Encoding::CodePage, 932);
  std::string out;
  std::string error;
  Check(encoder.Encode(std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())), out, error),
        "code page 932 writes the text");
  return out;
}

struct Filter {
  int kind = 0;  // 0 NFC, 1 NFD, 2 the map
  char32_t first[2] = {0, 0};

  bool Moves(char32_t c) const {
    for (const char32_t f : first) {
      if (c >= f && c < f + 64 && c + 1 != 0xD800 && c + 1 <= 0xFFFF) return true;
    }
    return false;
  }

  // The filter on valid UTF-8 text.
  std::string Apply(std::string_view bytes) const {
    if (kind == 2) {
      icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
      icu::UnicodeString out;
      for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        out.append(static_cast<UChar32>(Moves(static_cast<char32_t>(c)) ? c + 1 : c));
        i += U16_LENGTH(c);
      }
      std::string result;
      out.toUTF8String(result);
      return result;
    }
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* form =
        kind == 0 ? icu::Normalizer2::getNFCInstance(error) : icu::Normalizer2::getNFDInstance(error);
    std::string result;
    icu::StringByteSink<std::string> sink(&result);
    form->normalizeUTF8(0, icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())), sink, nullptr, error);
    Check(U_SUCCESS(error), "ICU normalizes the text");
    return result;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Filter filter;
  filter.kind = data[0] % 3;
  std::size_t at = 1;
  if (filter.kind == 2) {
    if (size < 6) return 0;
    filter.first[0] = static_cast<char32_t>(data[1] | data[2] << 8);
    filter.first[1] = static_cast<char32_t>(data[3] | data[4] << 8);
    at = 5;
  }
  const std::size_t step = 1 + data[at] % 64;
  // Whether each read's bytes come screened in advance, as a file's blocks
  // do when two threads read them.
  const int form = data[at++] >> 6;
  const bool screened = form == 1;
  const bool sixteen = form == 2;
  const bool shiftJis = form == 3;
  static const std::unique_ptr<quornel::platform::ByteCharacters> cp932 =
      quornel::platform::CodePageByteCharacters(932);
  const auto plain = [&](std::string_view bytes) {
    return sixteen ? PlainUtf16(bytes) : shiftJis ? PlainCp932(bytes) : PlainUtf8(bytes);
  };
  const auto apply = [&](std::string_view bytes) {
    return sixteen    ? Utf16Of8(filter.Apply(Utf8Of16(bytes)))
           : shiftJis ? Cp932Of8(filter.Apply(Utf8OfCp932(bytes)))
                      : filter.Apply(bytes);
  };
  const std::string_view input(reinterpret_cast<const char*>(data + at), size - at);

  // The normalization screens are made once; the map's for each input.
  static const qe::ChangeScreen nfc = qe::ChangeScreen::ForNormalization(6);
  static const qe::ChangeScreen nfd = qe::ChangeScreen::ForNormalization(7);
  std::optional<qe::ChangeScreen> map;
  if (filter.kind == 2) {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (const char32_t f : filter.first) ranges.emplace_back(f, f + 63);
    map.emplace(ranges);
  }
  const qe::ChangeScreen* screen = filter.kind == 0 ? &nfc : filter.kind == 1 ? &nfd : &*map;

  std::string out;
  bool refused = false;
  qe::PassThrough pass(
      *screen,
      [&](std::string_view bytes) {
        Check(plain(bytes), "only what the screen passed is written as it was");
        out += bytes;
        return true;
      },
      [&](std::string_view bytes, std::uint64_t, bool) {
        if (!plain(bytes)) {
          refused = true;  // the decoder's refusal
          return false;
        }
        out += apply(bytes);
        return true;
      },
      sixteen ? qe::ByteForm::kUtf16LE : shiftJis ? qe::ByteForm::kCodePage : qe::ByteForm::kUtf8, cp932.get());

  std::string held;
  std::uint64_t offset = 0;
  bool ok = true;
  for (std::size_t from = 0; ok;) {
    const std::size_t n = std::min(step, input.size() - from);
    held.append(input.substr(from, n));
    from += n;
    const bool last = from == input.size();
    std::vector<qe::KnownClean> clean;
    if (screened) {
      const std::size_t start = held.size() - n;
      qe::ScreenAhead(reinterpret_cast<const unsigned char*>(held.data() + start), n, *screen, 1 + data[0] % 8, clean);
      for (qe::KnownClean& known : clean) known = {known.from + start, known.to + start};
    }
    std::size_t taken = 0;
    std::string error;
    ok = pass.Process(held.data(), held.size(), offset, last, taken, error, clean);
    if (!ok) break;
    Check(taken <= held.size(), "takes no more than it was given");
    held.erase(0, taken);
    offset += taken;
    if (last) {
      Check(held.empty(), "takes everything at the end");
      break;
    }
  }
  if (plain(input)) {
    Check(ok && !refused, "plain text goes through");
    Check(out == apply(input), "the same bytes as the filter on the whole text");
  } else {
    Check(!ok && refused, "bytes that are no text reach the long way, which refuses them");
  }
  return 0;
}
