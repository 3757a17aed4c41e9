// The replacement table file on arbitrary bytes: reading never crashes and
// yields lines without line breaks or U+0000; a table assigned those lines
// lists them back in order; saving and reading again gives the same lines.
// Lookups and new answers then reorder the table as a plain most recently
// used list does, and the reordered table survives saving as well.
//
// Input: the first byte picks the ANSI code page, the second how many
// operations follow (three bytes each: a Find or a Remember, and a unit
// that is either some entry's key or taken as is); the rest is the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "plugin/replacement_table.h"

namespace qplugin = quornel::plugin;

namespace {

using quornel::fuzz::Check;

using Lines = std::vector<std::u16string>;

constexpr std::uint32_t kAnsiCodePages[] = {932, 1252, 936, 50220, 65001};

void CheckSaved(const Lines& lines) {
  const std::string saved = qplugin::EncodeTableFile(lines);
  Check(saved.starts_with("\xFF\xFE"), "a saved table lacks its byte order mark");
  // The code page cannot matter once the mark is there.
  Check(qplugin::DecodeTableFile(saved, 932) == lines, "a saved table reads back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t ansi = kAnsiCodePages[data[0] % std::size(kAnsiCodePages)];
  const std::size_t operations = data[1] % 16;
  if (size < 2 + 3 * operations) return 0;
  const std::uint8_t* op = data + 2;
  const std::string_view file(reinterpret_cast<const char*>(op + 3 * operations),
                              size - 2 - 3 * operations);

  const Lines lines = qplugin::DecodeTableFile(file, ansi);
  for (const std::u16string& line : lines) {
    Check(line.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string::npos,
          "a line holds a line break or U+0000");
  }
  CheckSaved(lines);

  qplugin::ReplacementTable table(lines);
  Check(table.Entries() == lines && table.Size() == lines.size(), "the table does not list its lines in order");
  Check(!table.Changed(), "a table just read counts as changed");

  // The same list kept plainly: front first, a hit moves to the front.
  Lines model = lines;
  bool changed = false;
  for (std::size_t k = 0; k < operations; ++k, op += 3) {
    char16_t unit = static_cast<char16_t>(op[1] | op[2] << 8);
    if ((op[0] & 2) != 0 && !model.empty() && !model[unit % model.size()].empty()) {
      unit = model[unit % model.size()][0];
    }
    if ((op[0] & 1) == 0) {
      std::u16string_view found;
      const bool hit = table.Find(unit, found);
      const auto near = std::find_if(model.begin(), model.end(),
                                     [unit](const std::u16string& e) { return !e.empty() && e[0] == unit; });
      Check(hit == (near != model.end()), "Find and the plain list disagree on a hit");
      if (!hit) continue;
      Check(found == std::u16string_view(*near).substr(1), "Find returns another replacement");
      if (near != model.begin()) {
        std::rotate(model.begin(), near, near + 1);
        changed = true;
      }
    } else {
      // The answer: a few units from the operation, never a line break.
      const std::u16string replacement(op[0] >> 5, static_cast<char16_t>(u'\x3000' + op[1]));
      table.Remember(unit, replacement);
      model.insert(model.begin(), std::u16string(1, unit) + replacement);
      changed = true;
    }
    Check(table.Changed() == changed, "Changed does not tell whether the order changed");
  }
  const Lines entries = table.Entries();
  Check(entries == model, "the table's order differs from the plain list");
  const bool savable = std::none_of(entries.begin(), entries.end(), [](const std::u16string& e) {
    return e.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos;
  });
  if (savable) CheckSaved(entries);
  return 0;
}
