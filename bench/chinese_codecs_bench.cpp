// The web build's GB18030 and HZ converters (platform/web/chinese_codecs.h)
// against ICU's, which the native build uses, on Chinese text: a generated
// one (common hanzi, punctuation, some ASCII and a few characters outside
// GB 2312), and the pages of manpages-zh when they are installed. Each
// decodes the bytes ICU wrote for the text.
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "bench/ratio.h"
#include "platform/code_page_stream.h"
#include "platform/web/chinese_codecs.h"
#include "platform/winapi.h"

namespace quornel::bench {
namespace {

namespace qp = quornel::platform;

constexpr std::size_t kGeneratedUnits = 1 << 20;

void Append(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

// Hanzi of GB 2312's first level (B0A1-D7F9, read through 936), most of
// the text, as in Chinese prose.
std::u16string GeneratedChinese() {
  std::u16string hanzi;
  for (unsigned lead = 0xB0; lead <= 0xD7; ++lead) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      qp::WCHAR unit = 0;
      if (qp::MultiByteToWideChar(936, qp::MB_ERR_INVALID_CHARS, pair, 2, &unit, 1) == 1) hanzi.push_back(unit);
    }
  }
  static constexpr char16_t kPunct[] = {u'，', u'。', u'、', u'；', u'：', u'“', u'”', u'？', u'！', u'（', u'）'};
  static constexpr char32_t kRare[] = {0x20AC, 0x00DF, 0x301C, 0x1F363, 0x3400, 0x2E81};
  std::mt19937 rng(20261214);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::u16string out;
  std::size_t line = 0;
  while (out.size() < kGeneratedUnits) {
    const std::size_t r = pick(1000);
    if (r < 850) {
      out.push_back(hanzi[pick(hanzi.size())]);
    } else if (r < 930) {
      out.push_back(kPunct[pick(std::size(kPunct))]);
    } else if (r < 990) {
      out.push_back(static_cast<char16_t>(r < 960 ? u'a' + pick(26) : u'0' + pick(10)));
    } else {
      Append(out, kRare[pick(std::size(kRare))]);
    }
    if (++line > 40 + pick(40)) {
      out.push_back(u'\n');
      line = 0;
    }
  }
  return out;
}

// The UTF-8 pages of manpages-zh, read leniently (the bytes that are not
// UTF-8 are left out), or nothing.
std::u16string ManpagesZh() {
  namespace fs = std::filesystem;
  const fs::path root = "/usr/share/man/zh_CN";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return {};
  std::string bytes;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() != ".gz") continue;
    const std::string command = "zcat -- '" + entry.path().string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) continue;
    char buffer[1 << 14];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) bytes.append(buffer, n);
  }
  std::u16string text;
  const std::unique_ptr<qp::Decoder> utf8 = qp::MakeDecoder(qp::CP_UTF8, 0);
  if (bytes.empty() || !utf8->Feed(bytes, true, text)) return {};
  std::erase(text, u'\uFFFD');
  std::erase(text, u'\0');
  return text;
}

struct Sample {
  std::string name;
  std::u16string text;
};

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> list{{"zh", GeneratedChinese()}};
    if (std::u16string man = ManpagesZh(); !man.empty()) list.push_back({"manpages-zh", std::move(man)});
    return list;
  }();
  return samples;
}

struct Page {
  const char* icuName;
  const char* name;
};
constexpr Page kPages[] = {{"gb18030", "gb18030"}, {"HZ", "hz"}};

struct IcuConverter {
  UConverter* c;
  explicit IcuConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    c = ucnv_open(name, &status);
    ucnv_setSubstChars(c, "?", 1, &status);
  }
  ~IcuConverter() { ucnv_close(c); }
  IcuConverter(const IcuConverter&) = delete;
  IcuConverter& operator=(const IcuConverter&) = delete;
};

std::string IcuEncode(const char* icuName, std::u16string_view text) {
  IcuConverter icu(icuName);
  std::string bytes(text.size() * 8 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(icu.c, bytes.data(), static_cast<int32_t>(bytes.size()),
                                    reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                    &status);
  bytes.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

std::unique_ptr<qp::Decoder> WebDecoder(const Page& page) {
  return std::string_view(page.icuName) == "HZ" ? qp::web::MakeHzDecoder(false) : qp::web::MakeGb18030Decoder(false);
}
std::unique_ptr<qp::Encoder> WebEncoder(const Page& page) {
  return std::string_view(page.icuName) == "HZ" ? qp::web::MakeHzEncoder(nullptr)
                                                : qp::web::MakeGb18030Encoder(false, nullptr);
}

void Register(const Page& page, const Sample& sample) {
  const std::string suffix = std::string(page.name) + "_" + sample.name;
  const auto bytes = std::make_shared<std::string>(IcuEncode(page.icuName, sample.text));
  const auto units = static_cast<std::int64_t>(sample.text.size() * 2);
  const auto add = [&](const std::string& name, auto body) {
    benchmark::RegisterBenchmark(name.c_str(), [body, units](benchmark::State& state) {
      body(state);
      state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * units);
    })->Unit(benchmark::kMicrosecond);
  };
  add("web_decode_" + suffix, [&page, bytes](benchmark::State& state) {
    std::u16string out;
    for (auto _ : state) {
      out.clear();
      if (!WebDecoder(page)->Feed(*bytes, true, out)) state.SkipWithError("decoding failed");
      benchmark::DoNotOptimize(out.data());
    }
  });
  add("icu_decode_" + suffix, [&page, bytes](benchmark::State& state) {
    IcuConverter icu(page.icuName);
    std::u16string out(bytes->size() + 1, u'\0');
    for (auto _ : state) {
      UErrorCode status = U_ZERO_ERROR;
      ucnv_resetToUnicode(icu.c);
      ucnv_toUChars(icu.c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), bytes->data(),
                    static_cast<int32_t>(bytes->size()), &status);
      if (U_FAILURE(status)) state.SkipWithError("ICU's decoding failed");
      benchmark::DoNotOptimize(out.data());
    }
  });
  add("web_encode_" + suffix, [&page, &sample](benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
      out.clear();
      (void)WebEncoder(page)->Feed(sample.text, true, out);
      benchmark::DoNotOptimize(out.data());
    }
  });
  add("icu_encode_" + suffix, [&page, &sample](benchmark::State& state) {
    IcuConverter icu(page.icuName);
    std::string out(sample.text.size() * 8 + 16, '\0');
    for (auto _ : state) {
      UErrorCode status = U_ZERO_ERROR;
      ucnv_resetFromUnicode(icu.c);
      ucnv_fromUChars(icu.c, out.data(), static_cast<int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(sample.text.data()), static_cast<int32_t>(sample.text.size()),
                      &status);
      if (U_FAILURE(status)) state.SkipWithError("ICU's encoding failed");
      benchmark::DoNotOptimize(out.data());
    }
  });
  for (const char* way : {"decode", "encode"}) {
    RegisterRatio(std::string("web_") + way + "_" + suffix, std::string("icu_") + way + "_" + suffix, 0);
  }
}

const bool registered = [] {
  for (const Page& page : kPages) {
    for (const Sample& sample : Samples()) Register(page, sample);
  }
  return true;
}();

}  // namespace
}  // namespace quornel::bench
