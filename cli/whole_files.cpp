/*
 * Reads inputs whole and replaces files in place: ReplaceIfUnchanged refuses unless the path is
 * still a regular file with one link whose bytes equal those read, and only then writes through
 * FileOutput and commits.
 */
#include "cli/whole_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "cli/i18n.h"
#include "cli/output.h"
#include "cli/system.h"
#include "platform/files.h"

namespace quornel::cli {

std::size_t MarkLength(engine::Encoding encoding, std::string_view bytes) {
  // Input shorter than three bytes gives a shorter substring, which never matches.
  if (encoding == engine::Encoding::Utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return 3;
  if (encoding == engine::Encoding::Utf16 && bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    return 2;
  }
  return 0;
}

bool ReadStandardInput(std::string& bytes, std::string& error) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read of 0 is the end of standard input.
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = _("standard input: cannot be read");
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

bool ReplaceIfUnchanged(const std::string& path, std::string_view read, std::string_view written,
                        std::string& error, bool& refused) {
  // refused stays true through every check that leaves the file alone and turns false just before
  // the write, so a failing write reports refused as false.
  refused = true;
  struct stat info {};
  if (StatPath(path, info) != 0 || !S_ISREG(info.st_mode)) {
    error = _("not a regular file, so it cannot be replaced; left unchanged");
    return false;
  }
  if (info.st_nlink > 1) {
    const auto others = static_cast<unsigned long>(info.st_nlink - 1);
    error = Format(ngettext("has {0} other hard link(s), which replacing it would leave with the old text; "
                            "left unchanged",
                            "has {0} other hard link(s), which replacing it would leave with the old text; "
                            "left unchanged",
                            others),
                   others);
    return false;
  }
  std::string now;
  // A failed read gets the same message as bytes that changed.
  if (!platform::ReadWholeFile(path, now, error) || now != read) {
    error = _("changed while it was read; left unchanged");
    return false;
  }
  refused = false;
  std::unique_ptr<Output> output = FileOutput(path, error);
  if (!output || !output->Write(written, error) || !output->Commit(error)) {
    error += _("; left unchanged");
    return false;
  }
  return true;
}

}  // namespace quornel::cli
