// Loads a filter plug-in and drives it through the host protocol.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host_extensions.h"
#include "platform/winapi.h"
#include "plugin/plugin.h"

namespace quornel::engine {

struct FilterInfo {
  std::u16string name;
  std::u16string description;
};

// The entry points a host finds in a plug-in: filPlugin, and the extensions
// a plug-in may lack (null).
struct PluginEntries {
  TPluginEntryProc entry = nullptr;
  const QuornelVersionInfo* (*versionInfo)() = nullptr;
  const char* (*takeMessages)() = nullptr;
  std::uint32_t (*takeFilterFailures)() = nullptr;
  const QuornelCodePointRange* (*filterChangeSet)(int index, std::uint32_t* count) = nullptr;
};

// Code points from `first` to `last`, both included.
struct CodePointRange {
  char32_t first, last;
  friend bool operator==(const CodePointRange&, const CodePointRange&) = default;
};

class PluginHost {
 public:
  PluginHost() = default;
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;
  ~PluginHost();  // finishes the plug-in if it was initialized, then unloads it

  // Loads the module and calls filPlugin; false with a message when the
  // module cannot be used.
  [[nodiscard]] bool Load(const std::string& path, std::string& error);
  // The same for a plug-in already in the program; `name` stands for its
  // path in messages.
  [[nodiscard]] bool Attach(const PluginEntries& entries, const std::string& name, std::string& error);

  void Init(const std::u16string& firstPath, const std::u16string& secondPath);
  [[nodiscard]] std::vector<FilterInfo> Filters() const;
  // The filtered text; valid until the next Execute.
  const char16_t* Execute(int index, const char16_t* text);
  // The same, or nullopt when the filter failed inside the plug-in (which
  // then hands the text back unfiltered: no result to use).
  [[nodiscard]] std::optional<std::u16string_view> Filter(int index, const char16_t* text);
  void Finish();

  [[nodiscard]] const std::u16string& Name() const { return name_; }
  [[nodiscard]] const std::u16string& Version() const { return version_; }
  [[nodiscard]] std::uint32_t FilterCount() const { return descriptor_.FilterCount; }
  // Null when the plug-in has no version resource of ours.
  [[nodiscard]] const QuornelVersionInfo* VersionInfo() const;
  // The plug-in's messages since the last call, or "".
  [[nodiscard]] std::string TakeMessages() const;
  // How many Execute calls failed inside the plug-in (and handed their
  // text back unfiltered) since the last call; 0 from a plug-in that
  // cannot tell.
  [[nodiscard]] std::uint32_t TakeFilterFailures();
  // The code points `filter` may change, as sorted, disjoint, non-adjacent
  // ranges; nullopt when the plug-in cannot say (an older plug-in, filter
  // 9, or a set that breaks those rules), and then only running the filter
  // over a code point tells. Lone surrogates are in no set: see
  // QuornelFilterChangeSet.
  [[nodiscard]] std::optional<std::vector<CodePointRange>> ChangeSet(int filter) const;

 private:
  platform::HMODULE module_ = nullptr;
  PluginEntries entries_;
  TPluginDescriptor descriptor_{};
  std::u16string name_;
  std::u16string version_;
  bool initialized_ = false;
};

// The short names `quornel run` accepts, by filter index.
inline constexpr const char* kShortNames[kFilterCount] = {
    "cp932",            "cp932-reverse",    "jisx0208", "jisx0208-reverse", "jisx0213-to-0208",
    "jisx0208-to-0213", "nfc",              "nfd",      "sjis-auto",        "sjis-replace",
};

}  // namespace quornel::engine
