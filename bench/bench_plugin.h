// The built plug-in, loaded once for the benchmarks that go through the
// host's PluginHost (QUORNEL_PLUGIN names another).
#pragma once

#include <benchmark/benchmark.h>

#include "engine/filters/plugin_host.h"

namespace quornel::bench {

// The plug-in, or nullptr with the benchmark skipped and the error given.
engine::PluginHost* Plugin(benchmark::State& state);

}  // namespace quornel::bench
