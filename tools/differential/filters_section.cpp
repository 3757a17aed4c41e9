// The plug-in as a host drives it: filPlugin fills the descriptor, then the
// init, name, execute and finish callbacks.
#include <string>

#include "tools/differential/sections.h"

namespace differential {
namespace {

// Size of each buffer the plug-in writes into; results are read up to the first zero unit.
constexpr std::size_t kBufferUnits = 1024;
// Filter 9 asks in a dialog; it is left out.
constexpr int kFilters = 9;

}  // namespace

// Drives the plug-in in a host's order: the entry fills the descriptor, then InitProc, GetNameProc
// for each reported filter, ExecuteProc per filter and text, and FinishProc last.
void RunFilters(const LoadedPlugin& plugin, const std::vector<CorpusLine>& corpus, Records& out) {
  std::u16string name(kBufferUnits, u'\0');
  std::u16string version(kBufferUnits, u'\0');
  TPluginDescriptor descriptor{};
  descriptor.NameBuffer = name.data();
  descriptor.VersionBuffer = version.data();
  out.Put("filPlugin", "return", std::to_string(plugin.entry(&descriptor)));
  out.Put("filPlugin", "FilterCount", std::to_string(descriptor.FilterCount));
  out.Put("filPlugin", "NameBuffer", UnitsHex(name.c_str()));
  out.Put("filPlugin", "VersionBuffer", UnitsHex(version.c_str()));

  TPluginInitInfo init{nullptr, u"", u""};
  descriptor.InitProc(&init);
  // Names are asked for every filter the plug-in reports, while execution below covers only the
  // first kFilters.
  for (std::uint32_t i = 0; i < descriptor.FilterCount; ++i) {
    std::u16string filterName(kBufferUnits, u'\0');
    std::u16string description(kBufferUnits, u'\0');
    TFilterNameInfo info{static_cast<std::int32_t>(i), filterName.data(), description.data()};
    descriptor.GetNameProc(&info);
    out.Put("GetName", "f=" + std::to_string(i),
            UnitsHex(filterName.c_str()) + " " + UnitsHex(description.c_str()));
  }

  const auto execute = [&](int filter, const std::u16string& text) {
    TFilterExecInfo info{};
    info.Index = filter;
    info.Text = text.c_str();
    const char16_t* result = descriptor.ExecuteProc(&info);
    // A null result is recorded as "!null", which no hex string can equal.
    return result == nullptr ? std::string("!null") : UnitsHex(result);
  };
  for (int filter = 0; filter < kFilters; ++filter) {
    for (const CorpusLine& line : corpus) {
      out.Put("filter", "f=" + std::to_string(filter) + " line=" + line.name, execute(filter, line.text));
    }
  }
  // Every BMP unit alone (U+0000 is the empty text), 256 to a line.
  for (int filter = 0; filter < kFilters; ++filter) {
    for (std::uint32_t block = 0; block < 0x100; ++block) {
      std::vector<std::string> tokens;
      for (std::uint32_t low = 0; low < 0x100; ++low) {
        // The text passed is c_str() of a one-unit string, so unit 0 reaches the plug-in as the
        // empty text.
        tokens.push_back(execute(filter, std::u16string(1, static_cast<char16_t>(block << 8 | low))));
      }
      out.PutBlock("filter.unit", "f=" + std::to_string(filter) + " block=" + Hex(block, 2), tokens);
    }
  }
  // FinishProc runs after every execute call, and messages are taken only afterwards, so they
  // include any the finish produced.
  descriptor.FinishProc();
  if (plugin.takeMessages != nullptr) {
    const char* messages = plugin.takeMessages();
    // A null message pointer is recorded as an empty hex string.
    out.Put("filPlugin", "messages", BytesHex(messages != nullptr ? messages : ""));
  }
}

}  // namespace differential
