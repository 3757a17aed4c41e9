#include "engine/filters/linked_plugin.h"

#include "plugin/host_extensions.h"
#include "plugin/plugin.h"

namespace quornel::engine {

PluginEntries LinkedPluginEntries() {
  return {&filPlugin, &QuornelGetVersionInfo, &QuornelTakeMessages, &QuornelTakeFilterFailures,
          &QuornelFilterChangeSet};
}

}  // namespace quornel::engine
