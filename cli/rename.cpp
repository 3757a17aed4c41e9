#include "cli/rename.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>  // renameat2 and RENAME_NOREPLACE (glibc, _GNU_SOURCE)
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "cli/display.h"
#include "cli/i18n.h"
#include "engine/repair/mojibake_repair.h"
#include "engine/repair/name_reading.h"
#include "platform/unicode_text.h"

namespace quornel::cli {

using namespace engine;

namespace {

// "tree" and "a.txt" give "tree/a.txt"; "tree/" gives the same, so a path
// typed with a slash at its end is shown as typed.
std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}


// Renames `from` to `to` in the directory `fd` without ever replacing a
// name there: RENAME_NOREPLACE makes the check and the rename one step.
// A file system that cannot do that (EINVAL: some network and FUSE file
// systems) gets a check and then a rename, which a name created between
// the two could still be lost to; a link and an unlink would be atomic
// but cannot move a directory. 0 or the errno.
int MoveNoReplace(int fd, const char* from, const char* to) {
  if (::renameat2(fd, from, fd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  struct stat info {};
  if (::fstatat(fd, to, &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(fd, from, fd, to) == 0 ? 0 : errno;
}

// The names in the directory `fd`, in byte order; false with the errno.
bool ReadNames(int fd, std::vector<std::string>& names, int& error) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* directory = copy < 0 ? nullptr : ::fdopendir(copy);
  if (directory == nullptr) {
    error = errno;
    if (copy >= 0) ::close(copy);
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  error = errno;
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return error == 0;
}

class Renamer {
 public:
  Renamer(PluginHost& plugin, const RenameOptions& options, std::ostream& out, std::ostream& err)
      : plugin_(plugin), options_(options), out_(out), err_(err) {}

  void Path(const std::string& given);
  [[nodiscard]] int Status() const { return status_; }
  [[nodiscard]] bool AnyChange() const { return changes_ > 0; }

 private:
  struct Change {
    std::string name;
    std::string target;
  };

  void Report(const std::string& path, const std::string& message, int status) {
    out_.flush();
    err_ << "quornel: rename: " << ShownName(path) << ": " << message << "\n";
    status_ = std::max(status_, status);
  }
  bool NewName(const std::string& name, const std::string& path, std::string& target);
  bool RepairedName(const std::string& name, const std::string& path, std::string& target);
  bool Named(std::u16string_view result, const char* unfit, const std::string& name, const std::string& path,
             std::string& target);
  void Directory(int fd, dev_t device, const std::string& shown);
  void Apply(int fd, const std::string& directory, const std::vector<Change>& changes);

  PluginHost& plugin_;
  const RenameOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  int status_ = 0;
  std::size_t changes_ = 0;
};

// The filter's name for `name` (bytes of one path component) in `target`:
// false when it keeps the name or the name is skipped (reported).
bool Renamer::NewName(const std::string& name, const std::string& path, std::string& target) {
  std::u16string text;
  std::string error;
  Decoder utf8(Encoding::Utf8, 0);
  if (options_.repair) return RepairedName(name, path, target);
  if (!utf8.Feed(name, text, error) || !utf8.Finish(text, error)) {
    if (!options_.nameEncoding) {
      Report(path,
             Format(_("the name is not valid UTF-8 ({0}), left alone; --name-encoding names its encoding"), error), 1);
      return false;
    }
    text.clear();
    error.clear();
    Decoder named(*options_.nameEncoding, options_.nameCodePage);
    if (!named.Feed(name, text, error) || !named.Finish(text, error)) {
      Report(path, Format(_("the name decodes neither as UTF-8 nor as --name-encoding ({0}), left alone"), error), 1);
      return false;
    }
  }
  // The result ends at its first U+0000, so a NUL cannot reach the name.
  return Named(plugin_.Execute(options_.filter, text.c_str()),
               _("the filter makes the name \"{0}\", which cannot name a file; left alone"), name, path, target);
}

// `result`, what the filter or the repair made of `name`, as the new name in
// UTF-8 in `target`: false when it keeps the name or cannot name a file
// (reported with `unfit`, which {0} in it names).
bool Renamer::Named(std::u16string_view result, const char* unfit, const std::string& name,
                    const std::string& path, std::string& target) {
  if (result.empty() || result == u"." || result == u".." || result.find(u'/') != std::u16string_view::npos ||
      result.find(u'\0') != std::u16string_view::npos) {
    Report(path, Format(unfit, ShownName(platform::Utf8Lenient(result))), 1);
    return false;
  }
  target.clear();
  std::string error;
  Encoder encoder(Encoding::Utf8, 0);
  if (!encoder.Encode(result, target, error) || !encoder.Finish(target, error)) {
    Report(path, Format(_("the new name cannot be written in UTF-8 ({0}), left alone"), error), 1);
    return false;
  }
  return target != name;
}

// The repaired name for `name`: a name in UTF-8 with its garbled stretches
// repaired, a name in other bytes read as they say. False when it stays
// (or the repair is a guess, reported: a file is not renamed on a guess).
bool Renamer::RepairedName(const std::string& name, const std::string& path, std::string& target) {
  std::u16string text;
  std::string error;
  Decoder utf8(Encoding::Utf8, 0);
  if (!utf8.Feed(name, text, error) || !utf8.Finish(text, error)) {
    const std::optional<engine::repair::NameReading> read = engine::repair::ReadStoredName(name);
    if (!read) {
      Report(path, Format(_("the name is not valid UTF-8 ({0}) and reads in no encoding tried; left alone"), error), 1);
      return false;
    }
    target = read->utf8;
    text.clear();
    error.clear();
    Decoder again(Encoding::Utf8, 0);
    if (!again.Feed(target, text, error) || !again.Finish(text, error)) return false;
  }
  const engine::repair::Repaired repaired = engine::repair::RepairText(text);
  for (const engine::repair::Change& change : repaired.changes) {
    if (change.Sure()) continue;
    Report(path,
           Format(_("the repair (\"{0}\", {1}) is a guess where bytes were lost; left alone"),
                  ShownName(platform::Utf8Lenient(repaired.text)), change.chain),
           1);
    return false;
  }
  return Named(repaired.text, _("the repair makes the name \"{0}\", which cannot name a file; left alone"), name,
               path, target);
}

// What the directory open as `fd` holds, deepest first: each directory's
// contents before the directory itself, which the caller renames.
void Renamer::Directory(int fd, dev_t device, const std::string& shown) {
  std::vector<std::string> names;
  int error = 0;
  if (!ReadNames(fd, names, error)) {
    Report(shown, std::strerror(error), 2);
    return;
  }
  std::vector<Change> changes;
  for (const std::string& name : names) {
    const std::string path = Join(shown, name);
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      Report(path, std::strerror(errno), 2);
      continue;
    }
    // A symbolic link is not followed: it is renamed itself, like a file.
    if (S_ISDIR(info.st_mode)) {
      if (info.st_dev != device) {
        Report(path, _("another file system is mounted here; not entered, not renamed"), 1);
        continue;
      }
      const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat opened {};
      if (child < 0) {
        Report(path, std::strerror(errno), 2);
      } else if (::fstat(child, &opened) != 0 || opened.st_dev != device) {
        // Replaced by a mount or a link since it was looked at.
        Report(path, _("changed while it was read; not entered, not renamed"), 1);
        ::close(child);
        continue;
      } else {
        Directory(child, device, path);
        ::close(child);
      }
    }
    std::string target;
    if (NewName(name, path, target)) changes.push_back({name, target});
  }
  Apply(fd, shown, changes);
}

// Renames (or, in a dry run, shows) the names of one directory. Two names
// the filter makes one are both left: neither has a better claim.
void Renamer::Apply(int fd, const std::string& directory, const std::vector<Change>& changes) {
  std::map<std::string, int> claims;
  for (const Change& change : changes) ++claims[change.target];
  for (const Change& change : changes) {
    const std::string from = Join(directory, change.name);
    const std::string to = Join(directory, change.target);
    if (claims[change.target] > 1) {
      Report(from, Format(_("another name here becomes {0} too; left alone"), ShownName(to)), 1);
      continue;
    }
    int error = 0;
    if (!options_.apply) {
      struct stat info {};
      if (::fstatat(fd, change.target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        error = EEXIST;
      }
    } else {
      error = MoveNoReplace(fd, change.name.c_str(), change.target.c_str());
    }
    if (error == EEXIST) {
      Report(from, Format(_("{0} exists; left alone"), ShownName(to)), 1);
    } else if (error != 0) {
      Report(from, Format(_("cannot rename to {0}: {1}"), ShownName(to), std::strerror(error)), 2);
    } else {
      ++changes_;
      out_ << Format(options_.apply ? _("renamed: {0} -> {1}") : _("rename: {0} -> {1}"), ShownName(from),
                     ShownName(to))
           << "\n";
    }
  }
}

void Renamer::Path(const std::string& given) {
  std::string path = given;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    Report(given, std::strerror(errno), 2);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      Report(given, std::strerror(errno), 2);
    } else {
      Directory(fd, info.st_dev, given);
      ::close(fd);
    }
  }
  // The path itself, in the directory it lies in; "." and "/" keep their names.
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return;
  const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string target;
  if (!NewName(name, path, target)) return;
  const int fd =
      ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Report(parent, std::strerror(errno), 2);
    return;
  }
  Apply(fd, parent, {{name, target}});
  ::close(fd);
}

}  // namespace

int Rename(PluginHost& plugin, const RenameOptions& options, std::ostream& out,
           std::ostream& err) {
  plugin.Init(u"", u"");
  Renamer renamer(plugin, options, out, err);
  for (const std::string& path : options.paths) renamer.Path(path);
  plugin.Finish();
  if (const std::string messages = plugin.TakeMessages(); !messages.empty()) err << messages;
  out.flush();
  if (!options.apply && renamer.AnyChange()) {
    err << "quornel: rename: " << _("a dry run, nothing renamed; --apply renames") << "\n";
  }
  return renamer.Status();
}

}  // namespace quornel::cli
