// The element-aware routines on 1 MB of Japanese text, UTF-16 and Shift_JIS,
// each against a plain copy of the same text in the same run. The literal
// compositions (a reverse that copies every character from the start, a
// width that decodes the whole text per character) are quadratic: they run
// beside the single walks on 16 KB only, to show the growth.
#include <algorithm>
#include <map>
#include <string>

#include "bench/ratio.h"
#include "platform/winapi.h"
#include "textunits/TextUnits.h"
#include "textunits/support/ccs_reference.h"
#include "textunits/support/element_reference.h"

namespace quornel::bench {
namespace {

namespace qp = quornel::platform;

constexpr std::size_t kBytes = 1 << 20;
constexpr std::size_t kSmallBytes = 16 << 10;

struct Texts {
  std::u16string utf16;  // kBytes of UTF-16
  ByteString sjis;       // kBytes of code page 932
  std::u16string smallUtf16;
  ByteString smallSjis;
  std::int32_t utf16Chars = 0;  // TuLength of each, found once
  std::int32_t sjisChars = 0;
};

ByteString ToSjis(const std::u16string& text, std::size_t bytes) {
  const int units = static_cast<int>(text.size());
  const int n = qp::WideCharToMultiByte(932, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  qp::WideCharToMultiByte(932, 0, text.data(), units, out.data(), n, nullptr, nullptr);
  out.resize(std::min(out.size(), bytes));
  return ByteString(out, 932);
}

const Texts& TextsOf(const Corpus& corpus) {
  static std::map<std::string, Texts> cache;
  auto it = cache.find(corpus.name);
  if (it != cache.end()) return it->second;
  // A corpus smaller than that (the manual pages) is repeated up to the size.
  std::u16string text = corpus.text;
  while (!text.empty() && text.size() < kBytes) text += corpus.text;
  Texts t;
  t.utf16 = text.substr(0, kBytes / 2);
  t.sjis = ToSjis(text, kBytes);
  t.smallUtf16 = text.substr(0, kSmallBytes / 2);
  t.smallSjis = ToSjis(text.substr(0, kSmallBytes), kSmallBytes);
  t.utf16Chars = TuLength(t.utf16);
  t.sjisChars = TuLength(t.sjis);
  return cache.emplace(corpus.name, std::move(t)).first->second;
}

template <typename F>
void Register(const std::string& name, F body) {
  for (const Corpus& corpus : Corpora()) {
    benchmark::RegisterBenchmark((name + "/" + corpus.name).c_str(),
                                 [body, &corpus](benchmark::State& state) {
                                   const Texts& t = TextsOf(corpus);
                                   for (auto _ : state) body(t);
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
}

template <typename T>
void Keep(const T& value) {
  benchmark::DoNotOptimize(value);
  benchmark::ClobberMemory();
}

const bool registered = [] {
  // Baselines: a copy of the same text.
  Register("Copy16/1MB", [](const Texts& t) { std::u16string c(t.utf16); Keep(c.data()); });
  Register("CopySjis/1MB", [](const Texts& t) { ByteString c(t.sjis); Keep(c.data()); });
  Register("Copy16/16KB", [](const Texts& t) { std::u16string c(t.smallUtf16); Keep(c.data()); });
  Register("CopySjis/16KB", [](const Texts& t) { ByteString c(t.smallSjis); Keep(c.data()); });

  Register("TuLength16/1MB", [](const Texts& t) { Keep(TuLength(t.utf16)); });
  Register("TuLengthSjis/1MB", [](const Texts& t) { Keep(TuLength(t.sjis)); });
  Register("TuCopyNearEnd16/1MB", [](const Texts& t) {
    Keep(TuCopy(t.utf16, t.utf16Chars - 20, 10));
  });
  Register("TuCopyNearEndSjis/1MB", [](const Texts& t) {
    Keep(TuCopy(t.sjis, t.sjisChars - 20, 10));
  });
  Register("TuReverseString16/1MB", [](const Texts& t) { Keep(TuReverseString(t.utf16)); });
  Register("TuReverseStringSjis/1MB", [](const Texts& t) { Keep(TuReverseString(t.sjis)); });
  Register("TuStringWidth/1MB", [](const Texts& t) { Keep(TuStringWidth(t.utf16, false)); });
  Register("TuLengthC/1MB", [](const Texts& t) { Keep(TuLengthC(t.utf16)); });
  Register("TuReverseStringC/1MB", [](const Texts& t) { Keep(TuReverseStringC(t.utf16)); });
  for (const char* name : {"TuLength16", "TuCopyNearEnd16", "TuReverseString16", "TuStringWidth",
                           "TuLengthC", "TuReverseStringC"}) {
    RegisterRatio(std::string(name) + "/1MB", "Copy16/1MB", 10.0);
  }
  for (const char* name : {"TuLengthSjis", "TuCopyNearEndSjis", "TuReverseStringSjis"}) {
    RegisterRatio(std::string(name) + "/1MB", "CopySjis/1MB", 10.0);
  }

  // The growth of the compositions, on 16 KB: fast walk and literal side by side.
  Register("TuReverseStringSjis/16KB", [](const Texts& t) { Keep(TuReverseString(t.smallSjis)); });
  Register("LiteralReverseStringSjis/16KB",
           [](const Texts& t) { Keep(reference::ReverseString(t.smallSjis)); });
  Register("TuStringWidth/16KB", [](const Texts& t) { Keep(TuStringWidth(t.smallUtf16, false)); });
  Register("LiteralStringWidth/16KB",
           [](const Texts& t) { Keep(reference::StringWidth(t.smallUtf16, false)); });
  Register("TuReverseStringC/16KB", [](const Texts& t) { Keep(TuReverseStringC(t.smallUtf16)); });
  Register("LiteralReverseStringC/16KB",
           [](const Texts& t) { Keep(reference::TuReverseStringC(t.smallUtf16)); });
  RegisterRatio("LiteralReverseStringSjis/16KB", "TuReverseStringSjis/16KB", 0);
  RegisterRatio("LiteralStringWidth/16KB", "TuStringWidth/16KB", 0);
  RegisterRatio("LiteralReverseStringC/16KB", "TuReverseStringC/16KB", 0);
  return true;
}();

}  // namespace
}  // namespace quornel::bench
