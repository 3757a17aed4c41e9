// The plug-in loaded as a host loads it: by its file name, from the
// directory beside this program, with filPlugin looked up by name.
#pragma once

#include <string>

#include "plugin/plugin.h"

namespace differential {

struct LoadedPlugin {
  TPluginEntryProc entry = nullptr;
  // The plug-in's messages for its host (QuornelTakeMessages), if it has them.
  const char* (*takeMessages)() = nullptr;
};

// Quornel.so or Quornel.dll; on failure the entry is null and `error` says why.
[[nodiscard]] LoadedPlugin LoadPlugin(std::string& error);

}  // namespace differential
