// Whole-text conversions against ICU on the same corpus: UTF-8 and UTF-16
// through the library (and so the platform's code page 65001 and its UTF-8
// kernel), the library's code point codec against a plain copy, the
// Japanese code pages both ways, and the host's UTF-8 codec. The UTF-8 and
// code page forms of each corpus are made once, outside the timed loops.
//
// Each side makes its result the way a caller would: the library routines
// size and fill a new string; ICU gets a new buffer of the largest size the
// result can have and converts once. The host codec and its ICU baseline
// both write into a buffer kept from the last iteration.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <map>
#include <memory>
#include <string>

#include "bench/ratio.h"
#include "engine/codec/text_codec.h"
#include "platform/unicode_text.h"
#include "textunits/TextUnits.h"

namespace quornel::bench {
namespace {

const UChar* U(const std::u16string& s) { return reinterpret_cast<const UChar*>(s.data()); }

// The corpus in another encoding, made on first use and kept.
const std::string& Encoded(const Corpus& corpus, std::uint32_t codePage) {
  static std::map<std::pair<std::string, std::uint32_t>, std::string> cache;
  auto [it, added] = cache.try_emplace({corpus.name, codePage});
  if (added) {
    it->second = codePage == 65001 ? platform::Utf8Lenient(corpus.text)
                                   : UTF16ToAnsi(corpus.text, codePage).bytes();
  }
  return it->second;
}

// --- UTF-8 and UTF-16 through the library --------------------------------------

void LibraryUtf8ToUtf16(benchmark::State& state, const Corpus& corpus) {
  const ByteString bytes(Encoded(corpus, 65001), 65001);
  for (auto _ : state) {
    WideString text = UTF8ToUTF16(bytes);
    if (text.size() != corpus.text.size()) state.SkipWithError("wrong length");
    benchmark::DoNotOptimize(text.data());
  }
}

void IcuUtf8ToUtf16(benchmark::State& state, const Corpus& corpus) {
  const std::string& bytes = Encoded(corpus, 65001);
  for (auto _ : state) {
    std::u16string text(bytes.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), &length,
                  bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    text.resize(static_cast<std::size_t>(length));
    if (U_FAILURE(status) || text.size() != corpus.text.size()) state.SkipWithError("ICU failed");
    benchmark::DoNotOptimize(text.data());
  }
}

void LibraryUtf16ToUtf8(benchmark::State& state, const Corpus& corpus) {
  const std::size_t expected = Encoded(corpus, 65001).size();
  for (auto _ : state) {
    ByteString bytes = UTF16ToUTF8(corpus.text);
    if (bytes.size() != expected) state.SkipWithError("wrong length");
    benchmark::DoNotOptimize(bytes.data());
  }
}

void IcuUtf16ToUtf8(benchmark::State& state, const Corpus& corpus) {
  const std::size_t expected = Encoded(corpus, 65001).size();
  for (auto _ : state) {
    std::string bytes(3 * corpus.text.size(), '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &length, U(corpus.text),
                static_cast<int32_t>(corpus.text.size()), &status);
    bytes.resize(static_cast<std::size_t>(length));
    if (U_FAILURE(status) || bytes.size() != expected) state.SkipWithError("ICU failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}

// --- The code point codec against a plain copy ------------------------------------

void LibraryUtf8ToUtf32(benchmark::State& state, const Corpus& corpus) {
  const ByteString bytes(Encoded(corpus, 65001), 65001);
  for (auto _ : state) {
    UCS4String values = UTF8ToUTF32(bytes);
    benchmark::DoNotOptimize(values.data());
  }
}

void CopyUtf8(benchmark::State& state, const Corpus& corpus) {
  const std::string& bytes = Encoded(corpus, 65001);
  for (auto _ : state) {
    std::string copy = bytes;
    benchmark::DoNotOptimize(copy.data());
  }
}

void LibraryUtf32ToUtf8(benchmark::State& state, const Corpus& corpus) {
  const UCS4String values = UTF8ToUTF32(ByteString(Encoded(corpus, 65001), 65001));
  for (auto _ : state) {
    ByteString bytes = UTF32ToUTF8(values);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void CopyUtf32(benchmark::State& state, const Corpus& corpus) {
  const UCS4String values = UTF8ToUTF32(ByteString(Encoded(corpus, 65001), 65001));
  for (auto _ : state) {
    UCS4String copy = values;
    benchmark::DoNotOptimize(copy.data());
  }
}

// --- Japanese code pages -------------------------------------------------------------

struct Converter {
  UConverter* converter = nullptr;
  explicit Converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    converter = ucnv_open(name, &status);
    if (U_FAILURE(status)) converter = nullptr;
  }
  ~Converter() { ucnv_close(converter); }
};

template <std::uint32_t kCodePage>
void LibraryToCodePage(benchmark::State& state, const Corpus& corpus) {
  for (auto _ : state) {
    ByteString bytes = UTF16ToAnsi(corpus.text, kCodePage);
    if (bytes.empty()) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}

template <std::uint32_t kCodePage>
void LibraryFromCodePage(benchmark::State& state, const Corpus& corpus) {
  const ByteString bytes(Encoded(corpus, kCodePage), static_cast<std::uint16_t>(kCodePage));
  for (auto _ : state) {
    WideString text = AnsiToUTF16(bytes, kCodePage);
    if (text.empty()) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(text.data());
  }
}

void IcuToCodePage(benchmark::State& state, const Corpus& corpus, const char* name) {
  Converter c(name);
  if (c.converter == nullptr) {
    state.SkipWithError("no such ICU converter");
    return;
  }
  const auto units = static_cast<int32_t>(corpus.text.size());
  const int32_t capacity = UCNV_GET_MAX_BYTES_FOR_STRING(units, ucnv_getMaxCharSize(c.converter));
  for (auto _ : state) {
    std::string bytes(static_cast<std::size_t>(capacity), '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c.converter, bytes.data(), capacity, U(corpus.text), units, &status);
    bytes.resize(static_cast<std::size_t>(n));
    if (U_FAILURE(status) || n == 0) state.SkipWithError("ICU conversion failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}

// ICU reads the bytes the library wrote, so both sides decode the same input.
void IcuFromCodePage(benchmark::State& state, const Corpus& corpus, const char* name,
                     std::uint32_t codePage) {
  Converter c(name);
  if (c.converter == nullptr) {
    state.SkipWithError("no such ICU converter");
    return;
  }
  const std::string& bytes = Encoded(corpus, codePage);
  for (auto _ : state) {
    std::u16string text(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.converter, reinterpret_cast<UChar*>(text.data()),
                                    static_cast<int32_t>(text.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    text.resize(static_cast<std::size_t>(n));
    if (U_FAILURE(status) || n == 0) state.SkipWithError("ICU conversion failed");
    benchmark::DoNotOptimize(text.data());
  }
}

// --- The host's UTF-8 codec ----------------------------------------------------------

void HostDecodeUtf8(benchmark::State& state, const Corpus& corpus) {
  const std::string& bytes = Encoded(corpus, 65001);
  std::u16string text;
  std::string error;
  for (auto _ : state) {
    text.clear();
    engine::Decoder decoder(engine::Encoding::Utf8, 932);
    if (!decoder.Feed(bytes, text, error) || !decoder.Finish(text, error)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(text.data());
  }
}

void IcuDecodeUtf8Kept(benchmark::State& state, const Corpus& corpus) {
  const std::string& bytes = Encoded(corpus, 65001);
  std::u16string text(bytes.size(), u'\0');
  for (auto _ : state) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), &length,
                  bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) state.SkipWithError("ICU failed");
    benchmark::DoNotOptimize(text.data());
  }
}

// As the host runs it: into the encoder's own buffer, kept between pieces.
void HostEncodeUtf8(benchmark::State& state, const Corpus& corpus) {
  std::string error;
  engine::Encoder encoder(engine::Encoding::Utf8, 932);
  for (auto _ : state) {
    std::string_view bytes;
    if (!encoder.Encode(corpus.text, bytes, error)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(bytes.data());
  }
}

void IcuEncodeUtf8Kept(benchmark::State& state, const Corpus& corpus) {
  std::string bytes(3 * corpus.text.size(), '\0');
  for (auto _ : state) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &length, U(corpus.text),
                static_cast<int32_t>(corpus.text.size()), &status);
    if (U_FAILURE(status)) state.SkipWithError("ICU failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}

const bool registered = [] {
  RegisterPerCorpus("UTF8ToUTF16", LibraryUtf8ToUtf16);
  RegisterPerCorpus("icu_u_strFromUTF8", IcuUtf8ToUtf16);
  RegisterRatio("UTF8ToUTF16", "icu_u_strFromUTF8", 1.0);
  RegisterPerCorpus("UTF16ToUTF8", LibraryUtf16ToUtf8);
  RegisterPerCorpus("icu_u_strToUTF8", IcuUtf16ToUtf8);
  RegisterRatio("UTF16ToUTF8", "icu_u_strToUTF8", 1.0);

  RegisterPerCorpus("UTF8ToUTF32", LibraryUtf8ToUtf32);
  RegisterPerCorpus("copy_utf8", CopyUtf8);
  RegisterRatio("UTF8ToUTF32", "copy_utf8", 0);
  RegisterPerCorpus("UTF32ToUTF8", LibraryUtf32ToUtf8);
  RegisterPerCorpus("copy_utf32", CopyUtf32);
  RegisterRatio("UTF32ToUTF8", "copy_utf32", 0);

  RegisterPerCorpus("UTF16ToAnsi_932", LibraryToCodePage<932>);
  RegisterPerCorpus("icu_windows-932_from", [](benchmark::State& s, const Corpus& c) {
    IcuToCodePage(s, c, "windows-932");
  });
  RegisterRatio("UTF16ToAnsi_932", "icu_windows-932_from", 1.0);
  RegisterPerCorpus("UTF16ToAnsi_51932", LibraryToCodePage<51932>);
  RegisterPerCorpus("icu_EUC-JP_from", [](benchmark::State& s, const Corpus& c) {
    IcuToCodePage(s, c, "EUC-JP");
  });
  RegisterRatio("UTF16ToAnsi_51932", "icu_EUC-JP_from", 1.0);
  RegisterPerCorpus("AnsiToUTF16_51932", LibraryFromCodePage<51932>);
  RegisterPerCorpus("icu_EUC-JP_to", [](benchmark::State& s, const Corpus& c) {
    IcuFromCodePage(s, c, "EUC-JP", 51932);
  });
  RegisterRatio("AnsiToUTF16_51932", "icu_EUC-JP_to", 1.0);
  RegisterPerCorpus("UTF16ToAnsi_50220", LibraryToCodePage<50220>);
  RegisterPerCorpus("icu_ISO-2022-JP_from", [](benchmark::State& s, const Corpus& c) {
    IcuToCodePage(s, c, "ISO-2022-JP");
  });
  RegisterRatio("UTF16ToAnsi_50220", "icu_ISO-2022-JP_from", 1.0);
  RegisterPerCorpus("AnsiToUTF16_50220", LibraryFromCodePage<50220>);
  RegisterPerCorpus("icu_ISO-2022-JP_to", [](benchmark::State& s, const Corpus& c) {
    IcuFromCodePage(s, c, "ISO-2022-JP", 50220);
  });
  RegisterRatio("AnsiToUTF16_50220", "icu_ISO-2022-JP_to", 1.0);

  RegisterPerCorpus("host_utf8_decode", HostDecodeUtf8);
  RegisterPerCorpus("icu_u_strFromUTF8_kept", IcuDecodeUtf8Kept);
  RegisterRatio("host_utf8_decode", "icu_u_strFromUTF8_kept", 0.5);
  RegisterPerCorpus("host_utf8_encode", HostEncodeUtf8);
  RegisterPerCorpus("icu_u_strToUTF8_kept", IcuEncodeUtf8Kept);
  RegisterRatio("host_utf8_encode", "icu_u_strToUTF8_kept", 0.5);
  return true;
}();

}  // namespace
}  // namespace quornel::bench
