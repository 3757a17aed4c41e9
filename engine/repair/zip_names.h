// Repairs the entry names of a ZIP archive written on a system whose code
// page was not UTF-8: an entry without the UTF-8 flag (general purpose bit
// 11) holds its name in whatever the writer's code page was, and readers
// guess CP437 for it, which turns a Japanese name into mojibake. The
// rewriter gives such entries UTF-8 names and sets the flag, in the local
// header and in the central directory alike, and moves every offset the
// longer or shorter names shift. The entries' data, descriptors, times,
// attributes, comments and other extra fields are copied byte for byte;
// nothing is recompressed.
//
// All of it works in memory, archive bytes in, archive bytes out, with no
// dependency beyond the standard library.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quornel::engine::repair {

// How one entry's raw name bytes read: the name as UTF-8 and a few words on
// how it was read ("CP932", "UTF-8").
struct NameReading {
  std::string utf8;
  std::string how;
};

// Gives the reading of a raw name, or nullopt to leave the entry as it is.
// It is asked only about names that are not all ASCII.
using NameReader = std::function<std::optional<NameReading>(std::string_view rawName)>;

struct ZipNameChange {
  std::string before;  // the raw name bytes as stored
  std::string after;   // the new UTF-8 name
  std::string how;     // the reader's words, or "Unicode Path field"
};

// Rewrites the names of the entries whose central directory record lacks
// the UTF-8 flag. Such an entry takes the name from its Info-ZIP Unicode
// Path extra field (0x7075, central record first, then local header) when
// that field's CRC matches the stored name and its name is UTF-8: this
// holds for an all-ASCII stored name too, since zip writes '?' in the header
// for characters its code page lacks and keeps the real name in that field.
// An entry without a usable field whose name is not all ASCII gets what
// `read` gives; nullopt leaves it alone. A changed entry gets bit 11 in both
// headers and loses its Unicode Path fields, whose CRC would no longer
// match.
//
// `changes` lists the changed entries in central directory order. With
// nothing to change, `out` is a copy of `archive`. Bytes before the first
// entry (a self-extractor's stub) and between entries are kept, and the
// offsets are written the way the archive had them: counted from the start
// of the file, or from the start of the ZIP part when a stub was prepended
// without adjusting them. ZIP64 values are kept up to date, and added where
// an offset or the central directory's size outgrows 32 bits.
//
// On failure it returns false, leaves `out` and `changes` empty and says in
// `error` what is wrong and where ("not a ZIP archive: ...", "entry 3: local
// header name does not match the central directory", "split archives are
// not supported"). Entries are counted from 1 in central directory order.
// Refused: split archives; bytes after the end record's comment; an entry
// whose local name differs from its central one; data that overlaps another
// entry or the central directory; records or fields that run past their
// bounds; counts the central directory has no room for, or records it holds
// beyond the count; a reading that is empty or not UTF-8, or a name that
// would outgrow the 65535 bytes a header holds.
[[nodiscard]] bool RepairZipNames(std::string_view archive, const NameReader& read,
                                  std::string& out, std::vector<ZipNameChange>& changes,
                                  std::string& error);

// Whether the bytes begin like a ZIP archive: a local header (PK\3\4), or
// the end record of an empty archive (PK\5\6).
[[nodiscard]] bool LooksLikeZip(std::string_view bytes);

// One entry as the central directory describes it, with its data found
// through the local header.
struct ZipEntry {
  std::string_view name;    // raw name bytes
  std::uint16_t flags = 0;  // general purpose bits of the central record
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::string_view data;  // the compressed bytes, encryption header included
};

// Reads and checks the archive as RepairZipNames does, and lists its entries
// in central directory order; the views point into `archive`.
[[nodiscard]] bool ReadZipEntries(std::string_view archive, std::vector<ZipEntry>& entries,
                                  std::string& error);

namespace detail {

// The largest value written in a 32-bit offset or size field; above it the
// field holds 0xFFFFFFFF and the value goes to the ZIP64 records.
inline constexpr std::uint64_t kLargest32 = 0xFFFFFFFE;

// RepairZipNames with a lower bound for the ZIP64 forms, so that tests and
// the fuzz target reach them without archives of 4 GiB.
[[nodiscard]] bool RepairZipNames(std::string_view archive, const NameReader& read,
                                  std::uint64_t largest32, std::string& out,
                                  std::vector<ZipNameChange>& changes, std::string& error);

}  // namespace detail

}  // namespace quornel::engine::repair
