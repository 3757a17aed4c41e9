// The screen that lets UTF-8 text the filter cannot change pass as it was
// read (engine/pipeline/pass_through.h), against a plain copy of the same
// bytes: the screen reads every byte once, as the copy does, and validates
// as it goes.
#include <cstring>
#include <string>

#include "bench/ratio.h"
#include "engine/pipeline/pass_through.h"
#include "platform/unicode_text.h"

namespace quornel::bench {
namespace {

std::string Utf8Of(const Corpus& corpus) {
  return platform::Utf8Lenient(corpus.text);
}

// The whole text screened, stepping over each hit as the pass does.
void Screen(benchmark::State& state, const Corpus& corpus, int filter) {
  const engine::ChangeScreen screen = engine::ChangeScreen::ForNormalization(filter);
  const std::string text = Utf8Of(corpus);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t stops = 0;
  for (auto _ : state) {
    stops = 0;
    for (std::size_t i = 0; i < text.size();) {
      engine::ScreenStop why = engine::ScreenStop::kEnd;
      i = engine::ScreenUtf8(p, i, text.size(), screen, why);
      if (why == engine::ScreenStop::kEnd) break;
      ++stops;
      do ++i;  // past the character it stopped at
      while (i < text.size() && (p[i] & 0xC0) == 0x80);
    }
    benchmark::DoNotOptimize(stops);
  }
  state.counters["stops"] = static_cast<double>(stops);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Copy(benchmark::State& state, const Corpus& corpus) {
  const std::string text = Utf8Of(corpus);
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

const bool registered = [] {
  RegisterPerCorpus("ScreenUtf8_NFC", [](benchmark::State& s, const Corpus& c) { Screen(s, c, 6); });
  RegisterPerCorpus("ScreenUtf8_NFD", [](benchmark::State& s, const Corpus& c) { Screen(s, c, 7); });
  RegisterPerCorpus("CopyUtf8", Copy);
  // A file passed through is read (the system's copy out of its cache, at
  // about 6 GB/s here, against 15 GB/s for a copy within memory) and
  // screened by two threads at once, each taking every other block: within
  // 1.5x cat's time needs the screen within twice the system's copy, about
  // four times the copy here. The generated corpus is dense with hits on
  // purpose (a stop every 600 bytes), which go the long way.
  RegisterRatio("ScreenUtf8_NFC", "CopyUtf8", 4.0);
  RegisterRatio("ScreenUtf8_NFD", "CopyUtf8", 0);
  return true;
}();

}  // namespace
}  // namespace quornel::bench
