#include "platform/files.h"

namespace quornel::platform {

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  AtomicFile file;
  return file.Open(path, error) && file.Write(bytes.data(), bytes.size(), error) &&
         file.Commit(error);
}

}  // namespace quornel::platform
