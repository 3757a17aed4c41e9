// NFC and NFD of a whole text in memory, as the Python module, the language
// server and the WebAssembly package take them (engine::TextFilter: the text
// screened, only the stretches around a hit handed to the plug-in), against
// ICU's normalization of the same text.
#include <string>

#include "bench/bench_plugin.h"
#include "bench/ratio.h"
#include "engine/filters/filter_text.h"

namespace quornel::bench {
namespace {

void Screened(benchmark::State& state, const Corpus& corpus, int filter) {
  engine::PluginHost* plugin = Plugin(state);
  if (plugin == nullptr) return;
  engine::TextFilter filtering(*plugin);
  std::u16string out;
  std::string error;
  for (auto _ : state) {
    out.clear();
    bool unchanged = false;
    if (!filtering.Filter(filter, corpus.text, out, unchanged, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

const bool registered = [] {
  RegisterPerCorpus("TextFilter_NFC", [](benchmark::State& s, const Corpus& c) { Screened(s, c, 6); });
  RegisterPerCorpus("TextFilter_NFD", [](benchmark::State& s, const Corpus& c) { Screened(s, c, 7); });
  // Against ICU's normalization of the same text (ICU_NFC and ICU_NFD:
  // filters_bench.cpp). Japanese text is nearly all in NFC, so NFC costs a
  // fraction of ICU's (the generated corpus is dense with hits on purpose);
  // NFD changes every voiced kana, a stretch each, and holds level.
  RegisterRatio("TextFilter_NFC", "ICU_NFC", 0.75);
  RegisterRatio("TextFilter_NFD", "ICU_NFD", 1.5);
  return true;
}();

}  // namespace
}  // namespace quornel::bench
