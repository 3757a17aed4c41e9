#include "engine/filters/plugin_host.h"

#include "platform/files.h"
#include "platform/module_loading.h"
#include "platform/text_length.h"
#include "platform/unicode_text.h"

namespace quornel::engine {

namespace {
// Longer than any name, description or version text the plug-in writes.
constexpr std::size_t kBufferUnits = 1024;

template <typename Proc>
Proc Find(platform::HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(platform::GetProcAddress(module, name));
}
}  // namespace

PluginHost::~PluginHost() {
  if (initialized_) Finish();
  if (module_ != nullptr) platform::FreeLibrary(module_);
}

bool PluginHost::Load(const std::string& path, std::string& error) {
  module_ = platform::LoadLibraryW(platform::WidePath(path).c_str());
  if (module_ == nullptr) {
    const std::string reason = platform::LastModuleLoadError();
    error = "cannot load the plug-in " + path + ": " + (reason.empty() ? "unknown error" : reason);
    return false;
  }
  PluginEntries entries;
  entries.entry = Find<TPluginEntryProc>(module_, "filPlugin");
  entries.versionInfo = Find<const QuornelVersionInfo* (*)()>(module_, "QuornelGetVersionInfo");
  entries.takeMessages = Find<const char* (*)()>(module_, "QuornelTakeMessages");
  entries.takeFilterFailures = Find<std::uint32_t (*)()>(module_, "QuornelTakeFilterFailures");
  entries.filterChangeSet =
      Find<const QuornelCodePointRange* (*)(int, std::uint32_t*)>(module_, "QuornelFilterChangeSet");
  return Attach(entries, path, error);
}

bool PluginHost::Attach(const PluginEntries& entries, const std::string& name, std::string& error) {
  entries_ = entries;
  if (entries_.entry == nullptr) {
    error = "the plug-in " + name + " has no entry filPlugin";
    return false;
  }
  std::u16string pluginName(kBufferUnits, u'\0');
  std::u16string version(kBufferUnits, u'\0');
  descriptor_.NameBuffer = pluginName.data();
  descriptor_.VersionBuffer = version.data();
  entries_.entry(&descriptor_);
  descriptor_.NameBuffer = nullptr;
  descriptor_.VersionBuffer = nullptr;
  name_ = pluginName.c_str();
  version_ = version.c_str();
  if (descriptor_.InitProc == nullptr || descriptor_.GetNameProc == nullptr ||
      descriptor_.ExecuteProc == nullptr || descriptor_.FinishProc == nullptr) {
    error = "the plug-in " + name + " did not hand out its callbacks";
    return false;
  }
  return true;
}

void PluginHost::Init(const std::u16string& firstPath, const std::u16string& secondPath) {
  TPluginInitInfo info{nullptr, firstPath.c_str(), secondPath.c_str()};
  descriptor_.InitProc(&info);
  initialized_ = true;
}

std::vector<FilterInfo> PluginHost::Filters() const {
  std::vector<FilterInfo> filters;
  for (std::uint32_t i = 0; i < descriptor_.FilterCount; ++i) {
    std::u16string name(kBufferUnits, u'\0');
    std::u16string description(kBufferUnits, u'\0');
    TFilterNameInfo info{static_cast<std::int32_t>(i), name.data(), description.data()};
    descriptor_.GetNameProc(&info);
    filters.push_back({name.c_str(), description.c_str()});
  }
  return filters;
}

const char16_t* PluginHost::Execute(int index, const char16_t* text) {
  TFilterExecInfo info{};
  info.Index = index;
  info.Text = text;
  return descriptor_.ExecuteProc(&info);
}

std::optional<std::u16string_view> PluginHost::Filter(int index, const char16_t* text) {
  const char16_t* result = Execute(index, text);
  if (TakeFilterFailures() != 0 || result == nullptr) return std::nullopt;
  return std::u16string_view(result, platform::TextLength(result));
}

void PluginHost::Finish() {
  if (!initialized_) return;
  initialized_ = false;
  descriptor_.FinishProc();
}

const QuornelVersionInfo* PluginHost::VersionInfo() const {
  return entries_.versionInfo != nullptr ? entries_.versionInfo() : nullptr;
}

std::string PluginHost::TakeMessages() const {
  const char* messages = entries_.takeMessages != nullptr ? entries_.takeMessages() : nullptr;
  return messages != nullptr ? messages : "";
}

std::uint32_t PluginHost::TakeFilterFailures() {
  return entries_.takeFilterFailures != nullptr ? entries_.takeFilterFailures() : 0;
}

std::optional<std::vector<CodePointRange>> PluginHost::ChangeSet(int filter) const {
  if (entries_.filterChangeSet == nullptr) return std::nullopt;
  std::uint32_t count = 0;
  const QuornelCodePointRange* ranges = entries_.filterChangeSet(filter, &count);
  if (ranges == nullptr) return std::nullopt;
  std::vector<CodePointRange> set;
  set.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const QuornelCodePointRange r = ranges[i];
    // A set out of order or beyond the code points is no set to rely on:
    // the caller then runs the filter over every code point instead.
    const bool afterPrevious = set.empty() || r.first > char32_t{set.back().last} + 1;
    if (r.first > r.last || r.last > 0x10FFFF || !afterPrevious) return std::nullopt;
    set.push_back({r.first, r.last});
  }
  return set;
}

}  // namespace quornel::engine
