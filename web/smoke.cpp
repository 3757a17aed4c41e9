// The web build's first run under node: the filters linked in, driven through
// the host protocol, and the Shift_JIS code page there and back. It prints
// each step, in the form `quornel run nfc`, `quornel run jisx0208` and
// `--output-encoding 932` give natively, and fails (naming the step) where a
// step differs from what the native program gives for the same text.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/codec/text_codec.h"
#include "engine/codec/text_convert.h"
#include "engine/filters/filter_text.h"
#include "engine/filters/linked_plugin.h"
#include "engine/filters/plugin_host.h"
#include "platform/unicode_text.h"

namespace {

namespace en = quornel::engine;
namespace pf = quornel::platform;

void Show(const char* label, std::u16string_view text) {
  std::printf("%s: %s\n", label, pf::Utf8Lenient(text).c_str());
}

bool Expect(const char* step, bool same) {
  if (!same) std::fprintf(stderr, "%s: not what the native program gives\n", step);
  return same;
}

bool Filter(en::PluginHost& plugin, const char* name, std::u16string_view text, std::u16string& out) {
  const std::optional<int> filter = en::FindFilter(name);
  std::string error;
  if (!filter || !en::FilterText(plugin, *filter, text, out, error)) {
    std::fprintf(stderr, "filter %s failed: %s\n", name, error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  en::PluginHost plugin;
  std::string error;
  if (!plugin.Attach(en::LinkedPluginEntries(), "Quornel (linked in)", error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  plugin.Init(u"/tmp/", u"Quornel");

  // か with a combining voiced mark (NFC: が), a wave dash (JIS X 0208's
  // form: the fullwidth tilde), and plain kana and kanji around them.
  const std::u16string text = u"\u304B\u3099\u3089\u301C\u5F85\u3064\u3002";
  Show("input", text);
  std::u16string nfc;
  std::u16string jis;
  if (!Filter(plugin, "nfc", text, nfc) || !Filter(plugin, "jisx0208", nfc, jis)) return 1;
  Show("nfc", nfc);
  Show("jisx0208", jis);
  bool same = Expect("nfc", nfc == u"\u304C\u3089\u301C\u5F85\u3064\u3002");
  same = Expect("jisx0208", jis == u"\u304C\u3089\uFF5E\u5F85\u3064\u3002") && same;

  const en::NamedEncoding sjis{en::Encoding::CodePage, 932};
  en::TextEncoder encoder(sjis, en::EncodeErrors::kStrict);
  std::string bytes;
  en::CodecFault fault;
  if (!encoder.Encode(jis, true, bytes, fault)) {
    std::fprintf(stderr, "cp932 encode failed at %zu: %s\n", fault.start, fault.reason.c_str());
    return 1;
  }
  std::printf("cp932:");
  for (const unsigned char b : bytes) std::printf(" %02X", b);
  std::printf("\n");
  same = Expect("cp932", bytes == "\x82\xAA\x82\xE7\x81\x60\x91\xD2\x82\xC2\x81\x42") && same;

  en::TextDecoder decoder(sjis, en::DecodeErrors::kStrict);
  std::u16string back;
  if (!decoder.Decode(bytes, true, back, fault)) {
    std::fprintf(stderr, "cp932 decode failed at %zu: %s\n", fault.start, fault.reason.c_str());
    return 1;
  }
  Show("decoded", back);
  plugin.Finish();
  if (const std::string messages = plugin.TakeMessages(); !messages.empty()) std::fputs(messages.c_str(), stderr);
  same = Expect("decoded", back == jis) && same;
  return same ? 0 : 1;
}
