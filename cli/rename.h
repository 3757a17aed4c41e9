// `quornel rename`: file and directory names repaired through a filter, as
// convmv does, so that the decomposed names macOS leaves on shared drives
// and in archives become the names other systems expect; or (--repair)
// names that were read in the wrong encoding, repaired.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/codec/text_codec.h"
#include "engine/filters/plugin_host.h"

namespace quornel::cli {

using engine::Encoding;
using engine::PluginHost;

struct RenameOptions {
  int filter = 6;
  // Instead of a filter: names garbled by a wrong reading (a ZIP's names
  // extracted as CP437, names copied through a Latin-1 system) repaired,
  // and names in bytes that are not UTF-8 read as their bytes say (CP932
  // most often). Only repairs that are sure are made.
  bool repair = false;
  std::vector<std::string> paths;  // each renamed itself, a directory also what it holds
  bool apply = false;              // false: a dry run that only says what would be done
  // How a name that is not valid UTF-8 is read (--name-encoding); without
  // one such a name is reported and left alone. The new name is UTF-8.
  std::optional<Encoding> nameEncoding;
  std::uint32_t nameCodePage = 0;  // for Encoding::CodePage and Encoding::Ansi
};

// Each path's tree is walked depth first without following symbolic links
// or crossing into another file system; every name the filter changes is
// renamed (with `apply`) after what it holds, never over an existing name.
// Exit status: 0 when every rename succeeded or none was needed, 1 when a
// name was skipped (a clash, a name that does not decode, a mount point),
// 2 on an error (a missing path, a rename the system refused).
int Rename(PluginHost& plugin, const RenameOptions& options, std::ostream& out,
           std::ostream& err);

}  // namespace quornel::cli
