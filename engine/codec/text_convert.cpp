#include "engine/codec/text_convert.h"

#include <algorithm>
#include <utility>

#include "engine/codec/utf16_units.h"
#include "platform/code_page_stream.h"
#include "platform/unicode_text.h"
#include "platform/winapi.h"

namespace quornel::engine {

namespace pf = quornel::platform;
using platform::IsHighSurrogate;
using platform::IsLowSurrogate;

std::optional<EncodeErrors> ParseEncodeErrors(std::string_view name) {
  if (name == "strict") return EncodeErrors::kStrict;
  if (name == "best-fit") return EncodeErrors::kBestFit;
  if (name == "lookalike") return EncodeErrors::kLookalike;
  if (name == "replace") return EncodeErrors::kReplace;
  if (name == "ignore") return EncodeErrors::kIgnore;
  return std::nullopt;
}

std::optional<DecodeErrors> ParseDecodeErrors(std::string_view name) {
  if (name == "strict") return DecodeErrors::kStrict;
  if (name == "replace") return DecodeErrors::kReplace;
  if (name == "ignore") return DecodeErrors::kIgnore;
  return std::nullopt;
}

bool WrittenAsItself(std::uint32_t codePage, std::u16string_view character) {
  if (character.empty()) return false;
  if (IsHighSurrogate(character[0]) && character.size() == 1) return false;
  if (IsLowSurrogate(character[0])) return false;
  char bytes[32];
  const int length = static_cast<int>(character.size());
  const int n = pf::WideCharToMultiByte(codePage, 0, character.data(), length, bytes,
                                        sizeof bytes, nullptr, nullptr);
  if (n <= 0) return false;
  char16_t back[8];
  const int m = pf::MultiByteToWideChar(codePage, 0, bytes, n, back, 8);
  return m == length && std::u16string_view(back, static_cast<std::size_t>(m)) == character;
}

namespace {

bool IsUnicode(Encoding e) {
  return e == Encoding::Utf8 || e == Encoding::Utf16 || e == Encoding::Utf16LE ||
         e == Encoding::Utf16BE;
}

// The code page of a named encoding: the ANSI code page for "ansi".
NamedEncoding Resolved(NamedEncoding named) {
  if (named.encoding == Encoding::Ansi) named.codePage = pf::GetACP();
  return named;
}

std::string NotCarried(const NamedEncoding& to, bool unpaired) {
  if (unpaired) return "unpaired surrogate";
  return "character not in code page " + std::to_string(to.codePage);
}

}  // namespace

TextEncoder::TextEncoder(NamedEncoding to, EncodeErrors errors, LookalikeSource lookalikes)
    : to_(Resolved(to)),
      errors_(errors),
      lookalikes_(std::move(lookalikes)),
      encoder_(to_.encoding, to_.codePage),
      unicode_(IsUnicode(to_.encoding)) {}

std::int8_t* TextEncoder::Known() {
  if (bmp_ == nullptr) {
    bmp_ = std::make_unique<std::array<std::int8_t, 0x10000>>();
    bmp_->fill(-1);
  }
  return bmp_->data();
}

TextEncoder::~TextEncoder() = default;

bool TextEncoder::Carries(std::u16string_view character) {
  if (IsLowSurrogate(character[0]) || (IsHighSurrogate(character[0]) && character.size() == 1)) {
    return false;
  }
  if (unicode_) return true;
  if (character.size() == 1) {
    std::int8_t& known = Known()[character[0]];
    if (known < 0) known = WrittenAsItself(to_.codePage, character) ? 1 : 0;
    return known == 1;
  }
  const char32_t c = 0x10000 + ((character[0] - 0xD800) << 10) + (character[1] - 0xDC00);
  auto [at, inserted] = supplementary_.try_emplace(c, false);
  if (inserted) at->second = WrittenAsItself(to_.codePage, character);
  return at->second;
}

bool TextEncoder::CarriesAll(std::u16string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length =
        IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    if (!Carries(text.substr(i, length))) return false;
    i += length;
  }
  return true;
}

// A whole text to a code page in one pass of a byte-table encoder that
// counts, on the way, the units it writes as something else: when there
// are none (and no surrogate, which it counts apart), every character was
// carried, and that is the text's encoding whatever the errors.
bool TextEncoder::WholeAtOnce(std::u16string_view text, std::string& out) {
  if (unicode_ || text.empty() || detail::HasSurrogate(text)) return false;
  const std::unique_ptr<pf::Encoder> page = pf::MakeEncoder(to_.codePage, 0);
  if (page == nullptr || !page->CountsSubstitutes()) return false;
  const std::size_t base = out.size();
  if (page->Feed(text, true, out) && page->Substitutes() == 0) return true;
  out.resize(base);
  return false;
}

bool TextEncoder::Encode(std::u16string_view text, bool last, std::string& out, CodecFault& fault) {
  if (!started_ && last && WholeAtOnce(text, out)) {
    started_ = true;
    return true;
  }
  // Most text is carried whole: it goes to the encoder as it is. From the
  // first character that is not, a copy with each such character dealt
  // with goes instead.
  bool copying = false;
  std::size_t copied = 0;  // text before this is in prepared_
  const std::size_t n = text.size();
  const std::int8_t* const known = unicode_ ? nullptr : Known();
  // UTF-8 and UTF-16 carry everything but unpaired surrogates.
  for (std::size_t i = unicode_ && !detail::HasSurrogate(text) ? n : 0; i < n;) {
    // What is known to be carried passes at one look (never a surrogate).
    if (known != nullptr ? known[text[i]] == 1 : (text[i] & 0xF800) != 0xD800) {
      ++i;
      continue;
    }
    std::size_t length = 1;
    if (IsHighSurrogate(text[i]) && i + 1 < n && IsLowSurrogate(text[i + 1])) length = 2;
    const std::u16string_view character = text.substr(i, length);
    if (Carries(character)) {
      i += length;
      continue;
    }
    const bool unpaired = length == 1 && (text[i] & 0xF800) == 0xD800;
    const auto failHere = [&] {
      fault = {i, i + length, NotCarried(to_, unpaired)};
      return false;
    };
    if (errors_ == EncodeErrors::kStrict) return failHere();
    if (!copying) {
      prepared_.clear();
      copying = true;
    }
    prepared_.append(text.substr(copied, i - copied));
    copied = i + length;
    switch (errors_) {
      case EncodeErrors::kStrict:
        break;
      case EncodeErrors::kLookalike:
      case EncodeErrors::kBestFit: {
        if (unpaired) {
          // What WideCharToMultiByte writes for an unpaired surrogate: the
          // default character; UTF-8 and UTF-16 cannot carry one.
          if (unicode_) return failHere();
          prepared_.push_back(u'?');
          break;
        }
        std::u16string chosen(character);
        if (errors_ == EncodeErrors::kLookalike && lookalikes_) {
          for (const std::u16string& candidate : lookalikes_(character)) {
            if (CarriesAll(candidate)) {
              chosen = candidate;
              break;
            }
          }
        }
        prepared_.append(chosen);  // best fit, where it is no look-alike
        break;
      }
      case EncodeErrors::kReplace:
        prepared_.push_back(u'?');
        break;
      case EncodeErrors::kIgnore:
        break;
    }
    i += length;
  }
  std::string error;
  std::u16string_view source = text;
  if (copying) {
    prepared_.append(text.substr(copied));
    source = prepared_;
  }
  started_ = true;
  if (!encoder_.Encode(source, out, error) || (last && !encoder_.Finish(out, error))) {
    fault = {0, text.size(), error};
    return false;
  }
  return true;
}

TextDecoder::TextDecoder(NamedEncoding from, DecodeErrors errors)
    : from_(Resolved(from)), errors_(errors) {
  Restart();
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::Restart() {
  Encoding encoding = from_.encoding;
  // A UTF-16 mark is looked for at the start of the input only.
  if (encoding == Encoding::Utf16 && base_ > 0) {
    encoding = utf16BigEndian_ ? Encoding::Utf16BE : Encoding::Utf16LE;
  }
  decoder_ = std::make_unique<Decoder>(encoding, from_.codePage, /*allowNul=*/true);
}

std::optional<std::size_t> TextDecoder::DecodeWholeInto(std::string_view bytes, char16_t* dst) const {
  if (from_.encoding != Encoding::Ansi && from_.encoding != Encoding::CodePage) return std::nullopt;
  if (bytes.empty()) return 0;
  if (bytes.size() >= (1u << 30)) return std::nullopt;
  const auto length = static_cast<int>(bytes.size());
  const int written =
      pf::MultiByteToWideChar(from_.codePage, pf::MB_ERR_INVALID_CHARS, bytes.data(), length, dst, length);
  if (written <= 0) return std::nullopt;
  return static_cast<std::size_t>(written);
}

// A whole input at once, when it decodes: one call of the platform for a
// code page, the stream decoder for UTF-8 and UTF-16, and no window kept.
bool TextDecoder::Whole(std::string_view bytes, std::u16string& out) {
  const std::size_t base = out.size();
  if (from_.encoding == Encoding::Ansi || from_.encoding == Encoding::CodePage) {
    out.resize(base + bytes.size());
    const std::optional<std::size_t> written = DecodeWholeInto(bytes, out.data() + base);
    out.resize(base + written.value_or(0));
    return written.has_value();
  }
  Decoder decoder(from_.encoding, from_.codePage, /*allowNul=*/true);
  std::string error;
  const bool ok = decoder.Feed(bytes, out, error) && decoder.Finish(out, error);
  if (!ok) out.resize(base);
  return ok;
}

bool TextDecoder::ReadsAsciiAsItself() const {
  if (from_.encoding == Encoding::Utf8) return true;
  if (from_.encoding != Encoding::Ansi && from_.encoding != Encoding::CodePage) return false;
  // Every ASCII byte, then the sequences that shift a stateful page
  // (ISO-2022's escapes and shifts, HZ's ~{, UTF-7's +): each must read as
  // its own bytes.
  std::string all;
  for (int b = 0; b < 0x80; ++b) all.push_back(static_cast<char>(b));
  for (const std::string_view probe : {std::string_view(all), std::string_view("\x1B$B$\"\x1B(B"),
                                       std::string_view("\x1B$)C\x0E!!\x0F"), std::string_view("~{!!~}"),
                                       std::string_view("+AGEAYgBj-")}) {
    char16_t units[0x100];
    const int n = pf::MultiByteToWideChar(from_.codePage, 0, probe.data(), static_cast<int>(probe.size()), units,
                                          0x100);
    if (n != static_cast<int>(probe.size())) return false;
    for (std::size_t k = 0; k < probe.size(); ++k) {
      if (units[k] != static_cast<unsigned char>(probe[k])) return false;
    }
  }
  return true;
}

bool TextDecoder::Decode(std::string_view bytes, bool last, std::u16string& out, CodecFault& fault) {
  if (last && fed_ == 0 && window_.empty() && Whole(bytes, out)) {
    fed_ = bytes.size();
    return true;
  }
  // A failure begins at most a few bytes before the call (a character or
  // an escape sequence begun in the last one): those are kept.
  constexpr std::size_t kKept = 64;
  if (window_.size() > kKept) {
    windowStart_ += window_.size() - kKept;
    window_.erase(0, window_.size() - kKept);
  }
  const std::uint64_t callStart = windowStart_ + window_.size();
  window_.append(bytes);
  fed_ = callStart + bytes.size();
  if (from_.encoding == Encoding::Utf16 && !markSeen_ && fed_ >= 2 && windowStart_ == 0) {
    // The first two bytes of the input, which are still in the window.
    markSeen_ = true;
    utf16BigEndian_ = window_.compare(0, 2, "\xFE\xFF") == 0;
  }
  return Run(bytes, last, out, fault);
}

bool TextDecoder::Resume(std::size_t offset, bool last, std::u16string& out, CodecFault& fault) {
  offset = std::min(offset, window_.size());
  base_ = windowStart_ + offset;
  Restart();
  return Run(std::string_view(window_).substr(offset), last, out, fault);
}

bool TextDecoder::Run(std::string_view rest, bool last, std::u16string& out, CodecFault& fault) {
  for (;;) {
    std::string error;
    if (decoder_->Feed(rest, out, error) && (!last || decoder_->Finish(out, error))) return true;
    const Decoder::Fault& f = decoder_->LastFault();
    const std::uint64_t start = std::max<std::uint64_t>(base_ + f.start, windowStart_);
    const std::uint64_t end = std::min<std::uint64_t>(std::max(base_ + f.end, start + 1), fed_);
    if (errors_ == DecodeErrors::kStrict) {
      fault = {static_cast<std::size_t>(start - windowStart_), static_cast<std::size_t>(end - windowStart_),
               f.reason};
      return false;
    }
    if (errors_ == DecodeErrors::kReplace) out.push_back(u'\uFFFD');
    // Reading goes on after the bytes that failed, from the initial state.
    base_ = end;
    Restart();
    rest = std::string_view(window_).substr(static_cast<std::size_t>(end - windowStart_));
  }
}

}  // namespace quornel::engine
