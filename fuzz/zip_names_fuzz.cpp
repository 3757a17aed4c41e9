// The ZIP name rewriter on any bytes: it refuses with a message or gives an
// archive that reads back with the same entries, the same data and the
// names it reported, and that a second pass with nothing to rename leaves
// byte for byte as it is.
//
// Input: the first byte chooses whether the reader renames (bit 0), how long
// the name it gives is (bits 1-3: up to past the 65535 bytes a header holds)
// and the bound above which offsets go to ZIP64 fields (bits 4-5: the real
// one, or a low one that puts them there in small archives). The rest is the
// archive.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/repair/zip_names.h"
#include "fuzz/check.h"

namespace repair = quornel::engine::repair;

namespace {

using quornel::fuzz::Check;

const std::string& ReaderName(unsigned selector) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made;
    for (const std::size_t kana : {0, 1, 2, 5, 20, 100, 1000, 21845}) {
      std::string name = "x";
      for (std::size_t i = 0; i < kana; ++i) name += "あ";
      made.push_back(name);
    }
    return made;
  }();
  return names[selector & 7];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string_view archive(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool renames = (mode & 1) != 0;
  const std::string& name = ReaderName(mode >> 1);
  static constexpr std::uint64_t kBounds[] = {repair::detail::kLargest32, 0, 100, 1000};
  const std::uint64_t bound = kBounds[(mode >> 4) & 3];

  (void)repair::LooksLikeZip(archive);
  std::size_t asked = 0;
  const repair::NameReader read = [&](std::string_view raw) -> std::optional<repair::NameReading> {
    ++asked;
    Check(!raw.empty(), "the reader was asked about an empty name");
    if (!renames) return std::nullopt;
    return repair::NameReading{name, "fixed"};
  };
  std::string out;
  std::vector<repair::ZipNameChange> changes;
  std::string error;
  if (!repair::detail::RepairZipNames(archive, read, bound, out, changes, error)) {
    Check(!error.empty(), "refused without a message");
    Check(out.empty() && changes.empty(), "refused but left output");
    return 0;
  }
  Check(error.empty(), "succeeded with a message");
  if (changes.empty()) Check(out == archive, "nothing changed but the bytes did");

  std::vector<repair::ZipEntry> before;
  std::vector<repair::ZipEntry> after;
  Check(repair::ReadZipEntries(archive, before, error), "the input no longer reads");
  Check(repair::ReadZipEntries(out, after, error), "the output does not read");
  Check(before.size() == after.size(), "the entry count changed");
  std::size_t changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const repair::ZipEntry& b = before[i];
    const repair::ZipEntry& a = after[i];
    Check(a.data == b.data && a.crc == b.crc && a.size == b.size &&
              a.compressedSize == b.compressedSize && a.method == b.method,
          "an entry's data changed");
    if (a.name == b.name && a.flags == b.flags) continue;
    Check(changed < changes.size(), "more entries changed than reported");
    const repair::ZipNameChange& change = changes[changed++];
    Check(change.before == b.name && change.after == a.name, "a change was reported wrongly");
    Check((b.flags & 0x0800) == 0 && a.flags == (b.flags | 0x0800), "the flags changed wrongly");
    Check(change.how == "Unicode Path field" || (renames && a.name == name),
          "a name came from nowhere");
  }
  Check(changed == changes.size(), "fewer entries changed than reported");
  Check(asked <= before.size(), "the reader was asked too often");

  // Every name left without the flag stays so: the second pass renames
  // nothing and changes no byte.
  std::string again;
  const repair::NameReader none = [](std::string_view) -> std::optional<repair::NameReading> {
    return std::nullopt;
  };
  Check(repair::RepairZipNames(out, none, again, changes, error), "the output is refused");
  Check(changes.empty() && again == out, "a second pass changed the output");
  return 0;
}
