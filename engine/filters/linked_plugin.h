// The plug-in linked into the program, for a front end that cannot load a
// library (the web build): its entries, as PluginHost::Attach takes them.
// Only a program that links the plug-in's code (quornel_plugin_static)
// links this.
#pragma once

#include "engine/filters/plugin_host.h"

namespace quornel::engine {

[[nodiscard]] PluginEntries LinkedPluginEntries();

}  // namespace quornel::engine
