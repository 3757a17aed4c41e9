// The HTML entity codec against a plain copy of the same text: encoding the
// corpus, and decoding the corpus once encoded. The ratios carry no target:
// on the generated corpus, with little markup, both stay under 4x a copy,
// but the man pages stop the walks at a quotation mark or "&" every eighty
// units or so, and there the work per stop, not the copy, sets the time.
#include <string>

#include "bench/ratio.h"
#include "textunits/html.h"

namespace quornel::bench {
namespace {

void Copy(benchmark::State& state, const std::u16string& text) {
  for (auto _ : state) {
    std::u16string copy(text);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

const bool registered = [] {
  // "PlainCopy" of the corpus itself is registered with the mapping fixes.
  RegisterPerCorpus("HTMLEncode", [](benchmark::State& state, const Corpus& corpus) {
    for (auto _ : state) {
      UnicodeString result = TuHTMLEncode(corpus.text);
      benchmark::DoNotOptimize(result.data());
      benchmark::ClobberMemory();
    }
  });
  RegisterRatio("HTMLEncode", "PlainCopy", 0);

  // The encoded text is made outside the timed loop; its baseline copies it.
  RegisterPerCorpus("PlainCopyHTMLEncoded", [](benchmark::State& state, const Corpus& corpus) {
    Copy(state, TuHTMLEncode(corpus.text));
  });
  RegisterPerCorpus("HTMLDecode", [](benchmark::State& state, const Corpus& corpus) {
    const UnicodeString encoded = TuHTMLEncode(corpus.text);
    for (auto _ : state) {
      UnicodeString result = TuHTMLDecode(encoded);
      benchmark::DoNotOptimize(result.data());
      benchmark::ClobberMemory();
    }
  });
  RegisterRatio("HTMLDecode", "PlainCopyHTMLEncoded", 0);
  return true;
}();

}  // namespace
}  // namespace quornel::bench
