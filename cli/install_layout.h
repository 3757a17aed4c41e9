#pragma once
// Where quornel finds what it ships with: beside itself in the build tree,
// or in the installed tree relative to its own folder (bin/../lib/quornel,
// bin/../share/quornel), so that an installed tree still works once moved.
#include <string>

namespace quornel::cli {

// The folder the running quornel lies in ("." when the system does not say).
std::string ProgramDirectory();

// Quornel.so: <exe dir>/Quornel.so if it is there, else the installed module
// folder; the build tree's path when neither holds it (for the message).
std::string DefaultPluginPath(const std::string& executableDirectory);

// The bundled sample text the demo shows, by the same rule.
std::string DefaultSamplePath(const std::string& executableDirectory);

// The catalogues of quornel's messages (<dir>/ja/LC_MESSAGES/quornel.mo):
// the build tree's locale folder (../locale from the executable's) if it is
// there, else the installed one (../share/locale); the build tree's when
// neither is.
std::string DefaultLocaleDirectory(const std::string& executableDirectory);

}  // namespace quornel::cli
