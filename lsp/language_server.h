// `quornel lsp`: a language server (LSP 3.17) over two descriptors that
// publishes check's findings as diagnostics while a document is edited and
// offers each proposal as a quick fix.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

#include "engine/filters/plugin_host.h"

namespace quornel::lsp {

struct ServerOptions {
  std::uint32_t codePage = 932;  // the code page of shift_jis and ansi ...
  bool codePageChosen = false;   // ... given on the command line, over any configuration's
  // How long a document has to rest after a change before it is checked again.
  std::chrono::milliseconds debounce{20};
};

// Serves one client: reads messages from `in`, writes to `out`, logs to
// `log`. Returns 0 once `exit` follows `shutdown`, 1 when `exit` comes
// without it or the input ends first (as the protocol says).
int Serve(engine::PluginHost& plugin, const ServerOptions& options, int in, int out, std::ostream& log);

}  // namespace quornel::lsp
