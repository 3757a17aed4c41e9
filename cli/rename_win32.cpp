// `quornel rename` is not in the Windows build: it walks folders by their
// descriptors and renames names as bytes (renameat2 with RENAME_NOREPLACE),
// which Windows, whose names are UTF-16, has no counterpart of here.
#include "cli/rename.h"

#include "cli/i18n.h"

namespace quornel::cli {

int Rename(PluginHost&, const RenameOptions&, std::ostream&, std::ostream& err) {
  err << "quornel: rename: " << _("not available in the Windows build") << "\n";
  return 2;
}

}  // namespace quornel::cli
