#include "engine/repair/zip_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quornel::engine::repair {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;         // PK\3\4
constexpr std::uint32_t kCentralSignature = 0x02014b50;       // PK\1\2
constexpr std::uint32_t kEndSignature = 0x06054b50;           // PK\5\6
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;      // PK\6\6
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;  // PK\6\7
constexpr std::uint32_t kDigitalSignature = 0x05054b50;       // PK\5\5

constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kLocatorSize = 20;
// The shortest data descriptor: CRC and two 32-bit sizes, no signature.
constexpr std::size_t kShortestDescriptor = 12;

constexpr std::uint16_t kUtf8Flag = 0x0800;
// The system an entry was made on ("version made by", high byte).
constexpr std::uint16_t kHostFat = 0;
constexpr std::uint16_t kHostHpfs = 6;
constexpr std::uint16_t kHostNtfs = 11;
constexpr std::uint16_t kDescriptorFlag = 0x0008;
constexpr std::uint16_t kZip64FieldId = 0x0001;
constexpr std::uint16_t kUnicodePathId = 0x7075;
constexpr std::uint16_t kZip64Version = 45;

constexpr std::uint16_t kMarker16 = 0xFFFF;
constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
constexpr std::size_t kLongestName = 0xFFFF;
constexpr std::size_t kLongestExtra = 0xFFFF;
// The end record's comment is at most 65535 bytes, so its signature lies
// no further back than that from where a comment-less record would be.
constexpr std::size_t kLongestComment = 0xFFFF;

std::uint16_t Get16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t Get32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(Get16(b, at)) | static_cast<std::uint32_t>(Get16(b, at + 2))
                                                        << 16;
}

std::uint64_t Get64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(Get32(b, at)) | static_cast<std::uint64_t>(Get32(b, at + 4))
                                                        << 32;
}

void Set(std::string& s, std::size_t at, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

void Append(std::string& s, std::uint64_t value, std::size_t bytes) {
  s.append(bytes, '\0');
  Set(s, s.size() - bytes, value, bytes);
}

constexpr std::array<std::uint32_t, 16> MakeCrcTable() {
  std::array<std::uint32_t, 16> table{};
  for (std::uint32_t i = 0; i < 16; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 4; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

// CRC-32 as ZIP uses it, four bits at a time: only names go through it, so
// the small table is fast enough.
std::uint32_t Crc32(std::string_view bytes) {
  static constexpr std::array<std::uint32_t, 16> kTable = MakeCrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c ^= static_cast<unsigned char>(ch);
    c = (c >> 4) ^ kTable[c & 0x0F];
    c = (c >> 4) ^ kTable[c & 0x0F];
  }
  return ~c;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t more = 0;
    std::uint32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      c = lead & 0x07;
    } else {
      return false;
    }
    if (s.size() - i <= more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const unsigned char next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3F);
    }
    if (more == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) return false;
    if (more == 3 && (c < 0x10000 || c > 0x10FFFF)) return false;
    i += more + 1;
  }
  return true;
}

// The well-formed fields at the start of an extra field block. Some writers
// leave padding there that is no field (zipalign's zeros, for one); what
// cannot be read as fields is kept as it is, from `tail` on.
struct ExtraFields {
  struct Field {
    std::uint16_t id;
    std::size_t begin;  // of the field's 4-byte header
    std::size_t end;
  };
  std::vector<Field> fields;
  std::size_t tail = 0;
};

ExtraFields ReadExtra(std::string_view extra) {
  ExtraFields result;
  std::size_t at = 0;
  while (extra.size() - at >= 4) {
    const std::size_t length = Get16(extra, at + 2);
    if (length > extra.size() - at - 4) break;
    result.fields.push_back({Get16(extra, at), at, at + 4 + length});
    at += 4 + length;
  }
  result.tail = at;
  return result;
}

std::string_view FieldData(std::string_view extra, const ExtraFields::Field& field) {
  return extra.substr(field.begin + 4, field.end - field.begin - 4);
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Entry {
  std::size_t central = 0;  // where the central record begins
  std::size_t centralLength = 0;
  std::string_view name;
  std::string_view centralExtra;
  ExtraFields centralFields;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;  // of the local header, counted from the archive's base
  // The central record's 32-bit offset holds 0xFFFFFFFF and the value lies
  // in the ZIP64 field.
  bool offsetIn64 = false;
  std::size_t zip64Field = kNone;  // index into centralFields.fields
  // Where the offset lies, or would go, in the ZIP64 field's data: after
  // whichever sizes the central record marks as ZIP64.
  std::size_t zip64OffsetAt = 0;

  std::size_t local = 0;  // where the local header begins in the archive
  std::string_view localExtra;
  std::size_t dataBegin = 0;
  // Where the next entry's local header or the central directory begins:
  // the bytes up to it (data, data descriptor, anything a writer left
  // between) belong to this entry and move with it.
  std::size_t end = 0;
};

struct Layout {
  // Where offset 0 lies: the start of the file, or, when a stub was put
  // before the archive without adjusting its offsets, the end of the stub.
  std::size_t base = 0;
  std::size_t firstEntry = 0;  // the bytes before it are a stub, kept as they are
  std::size_t directory = 0;
  std::size_t recordsEnd = 0;  // after the last central record; a digital signature may follow
  std::size_t directoryEnd = 0;
  bool zip64 = false;
  std::size_t zip64End = 0;
  std::size_t locator = 0;
  std::size_t end = 0;
  std::vector<Entry> entries;
  std::vector<std::size_t> order;  // entries by where their local headers lie
};

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

std::string EntryLabel(std::size_t index) { return "entry " + std::to_string(index + 1); }

std::string At(std::uint64_t offset) { return "offset " + std::to_string(offset); }

bool FindEnd(std::string_view a, std::size_t& end, std::string& error) {
  if (a.size() < kEndSize) {
    return Fail(error, "not a ZIP archive: too short for an end of central directory record");
  }
  const std::size_t last = a.size() - kEndSize;
  const std::size_t first = last > kLongestComment ? last - kLongestComment : 0;
  bool sawSignature = false;
  for (std::size_t at = last + 1; at-- > first;) {
    if (Get32(a, at) != kEndSignature) continue;
    // The comment must reach the end of the file exactly; a signature that
    // does not is taken to be comment or data.
    if (Get16(a, at + 20) == last - at) {
      end = at;
      return true;
    }
    sawSignature = true;
  }
  if (sawSignature) {
    return Fail(error,
                "not a ZIP archive: the end of central directory record's comment length does "
                "not match the bytes after it");
  }
  return Fail(error, "not a ZIP archive: no end of central directory record");
}

// Finds the ZIP64 end record the locator before the end record points at.
// Its offset counts from the archive's base, which is not known yet: it is
// tried from the start of the file, then right before the locator, where
// every writer puts the record.
bool FindZip64End(std::string_view a, Layout& layout, std::size_t& zip64Base, std::string& error) {
  const std::size_t locator = layout.end - kLocatorSize;
  const std::uint32_t disk = Get32(a, locator + 4);
  const std::uint64_t offset = Get64(a, locator + 8);
  const std::uint32_t disks = Get32(a, locator + 16);
  if (disk != 0 || disks > 1) return Fail(error, "split archives are not supported");
  const auto recordAt = [&](std::uint64_t at) {
    return at <= locator && locator - at >= kZip64EndSize && Get32(a, at) == kZip64EndSignature &&
           Get64(a, at + 4) == locator - at - 12;
  };
  std::size_t record = 0;
  if (recordAt(offset)) {
    record = static_cast<std::size_t>(offset);
  } else if (locator >= kZip64EndSize && recordAt(locator - kZip64EndSize)) {
    record = locator - kZip64EndSize;
  } else {
    return Fail(error, "no ZIP64 end of central directory record where its locator points (" +
                           At(offset) + ")");
  }
  if (record < offset) {
    return Fail(error, "the ZIP64 end of central directory locator points past its record");
  }
  layout.zip64 = true;
  layout.zip64End = record;
  layout.locator = locator;
  zip64Base = record - static_cast<std::size_t>(offset);
  return true;
}

bool ReadCentralRecord(std::string_view a, const Layout& layout, std::size_t index, std::size_t at,
                       Entry& entry, std::string& error) {
  const std::string label = EntryLabel(index);
  if (layout.directoryEnd - at < kCentralSize) {
    return Fail(error, label + ": central directory record runs past the directory's end");
  }
  if (Get32(a, at) != kCentralSignature) {
    return Fail(error, label + ": no central directory record at " + At(at));
  }
  const std::size_t nameLength = Get16(a, at + 28);
  const std::size_t extraLength = Get16(a, at + 30);
  const std::size_t commentLength = Get16(a, at + 32);
  const std::size_t length = kCentralSize + nameLength + extraLength + commentLength;
  if (layout.directoryEnd - at < length) {
    return Fail(error, label + ": central directory record runs past the directory's end");
  }
  entry.central = at;
  entry.centralLength = length;
  entry.name = a.substr(at + kCentralSize, nameLength);
  entry.centralExtra = a.substr(at + kCentralSize + nameLength, extraLength);
  entry.centralFields = ReadExtra(entry.centralExtra);
  entry.flags = Get16(a, at + 8);
  entry.method = Get16(a, at + 10);
  entry.crc = Get32(a, at + 16);
  std::uint64_t compressedSize = Get32(a, at + 20);
  std::uint64_t size = Get32(a, at + 24);
  std::uint64_t disk = Get16(a, at + 34);
  std::uint64_t offset = Get32(a, at + 42);

  // The ZIP64 field holds, in this order, the values whose 32-bit fields
  // are all ones, and only those.
  const bool sizeIn64 = size == kMarker32;
  const bool compressedIn64 = compressedSize == kMarker32;
  const bool offsetIn64 = offset == kMarker32;
  const bool diskIn64 = disk == kMarker16;
  for (std::size_t f = 0; f < entry.centralFields.fields.size(); ++f) {
    if (entry.centralFields.fields[f].id == kZip64FieldId) {
      entry.zip64Field = f;
      break;
    }
  }
  if (sizeIn64 || compressedIn64 || offsetIn64 || diskIn64) {
    if (entry.zip64Field == kNone) {
      return Fail(error, label +
                             ": sizes or offset are marked as ZIP64 but there is no ZIP64 "
                             "extra field");
    }
    const std::string_view data =
        FieldData(entry.centralExtra, entry.centralFields.fields[entry.zip64Field]);
    std::size_t p = 0;
    bool fits = true;
    const auto take = [&](std::uint64_t& value, std::size_t bytes) {
      if (data.size() - p < bytes) {
        fits = false;
        return;
      }
      value = bytes == 8 ? Get64(data, p) : Get32(data, p);
      p += bytes;
    };
    if (sizeIn64) take(size, 8);
    if (compressedIn64 && fits) take(compressedSize, 8);
    entry.zip64OffsetAt = p;
    if (offsetIn64 && fits) take(offset, 8);
    if (diskIn64 && fits) take(disk, 4);
    if (!fits) return Fail(error, label + ": ZIP64 extra field is too short");
  }
  if (disk != 0) {
    return Fail(error, "split archives are not supported (" + label + " lies on disk " +
                           std::to_string(disk) + ")");
  }
  entry.compressedSize = compressedSize;
  entry.size = size;
  entry.offset = offset;
  entry.offsetIn64 = offsetIn64;
  return true;
}

bool ReadLocalHeader(std::string_view a, const Layout& layout, std::size_t index, Entry& entry,
                     std::string& error) {
  const std::string label = EntryLabel(index);
  // Every local header lies between the base and the central directory.
  const std::uint64_t room = layout.directory - layout.base;
  if (entry.offset >= room || room - entry.offset < kLocalSize) {
    return Fail(error, label + ": local header offset " + std::to_string(entry.offset) +
                           " is out of range");
  }
  const std::size_t at = layout.base + static_cast<std::size_t>(entry.offset);
  if (Get32(a, at) != kLocalSignature) return Fail(error, label + ": no local header at " + At(at));
  const std::size_t nameLength = Get16(a, at + 26);
  const std::size_t extraLength = Get16(a, at + 28);
  if (layout.directory - at - kLocalSize < nameLength + extraLength) {
    return Fail(error, label + ": local header runs into the central directory");
  }
  // Readers take the name from either header (Python's zipfile refuses the
  // archive when they differ), so a rename could not tell which one to
  // trust: such an archive is refused.
  if (a.substr(at + kLocalSize, nameLength) != entry.name) {
    return Fail(error, label + ": local header name does not match the central directory");
  }
  entry.local = at;
  entry.localExtra = a.substr(at + kLocalSize + nameLength, extraLength);
  entry.dataBegin = at + kLocalSize + nameLength + extraLength;
  return true;
}

bool ReadLayout(std::string_view a, Layout& layout, std::string& error) {
  std::size_t end = 0;
  if (!FindEnd(a, end, error)) return false;
  layout.end = end;
  const std::uint16_t disk = Get16(a, end + 4);
  const std::uint16_t directoryDisk = Get16(a, end + 6);
  std::uint64_t onThisDisk = Get16(a, end + 8);
  std::uint64_t count = Get16(a, end + 10);
  std::uint64_t directorySize = Get32(a, end + 12);
  std::uint64_t directoryOffset = Get32(a, end + 16);
  std::size_t directoryEnd = end;
  std::size_t zip64Base = 0;

  if (end >= kLocatorSize && Get32(a, end - kLocatorSize) == kZip64LocatorSignature) {
    if (!FindZip64End(a, layout, zip64Base, error)) return false;
    const std::size_t record = layout.zip64End;
    if ((disk != 0 && disk != kMarker16) || (directoryDisk != 0 && directoryDisk != kMarker16) ||
        Get32(a, record + 16) != 0 || Get32(a, record + 20) != 0) {
      return Fail(error, "split archives are not supported");
    }
    onThisDisk = Get64(a, record + 24);
    count = Get64(a, record + 32);
    directorySize = Get64(a, record + 40);
    directoryOffset = Get64(a, record + 48);
    directoryEnd = record;
  } else if (disk != 0 || directoryDisk != 0) {
    return Fail(error, "split archives are not supported");
  }
  if (onThisDisk != count) return Fail(error, "split archives are not supported");

  // The central directory ends where the end records begin. Where its
  // recorded offset puts it earlier than that, a stub was put before the
  // archive and the offsets count from the stub's end, as Info-ZIP's unzip
  // and Python's zipfile allow.
  if (directorySize > directoryEnd) {
    return Fail(error, "the central directory's size (" + std::to_string(directorySize) +
                           ") is larger than the bytes before its end record");
  }
  layout.directoryEnd = directoryEnd;
  layout.directory = directoryEnd - static_cast<std::size_t>(directorySize);
  if (directoryOffset > layout.directory) {
    return Fail(error, "the central directory's offset (" + std::to_string(directoryOffset) +
                           ") lies past where the directory is");
  }
  layout.base = layout.directory - static_cast<std::size_t>(directoryOffset);
  if (layout.zip64 && layout.base != zip64Base) {
    return Fail(error,
                "the ZIP64 end of central directory locator and the central directory disagree "
                "on where the archive begins");
  }
  if (count > directorySize / kCentralSize) {
    return Fail(error, "the end of central directory record counts " + std::to_string(count) +
                           " entries, more than its " + std::to_string(directorySize) +
                           " bytes can hold");
  }

  layout.entries.resize(static_cast<std::size_t>(count));
  std::size_t at = layout.directory;
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    if (!ReadCentralRecord(a, layout, i, at, layout.entries[i], error)) return false;
    at += layout.entries[i].centralLength;
  }
  layout.recordsEnd = at;
  // Only a digital signature record may follow the entries' records; any
  // other bytes would be records the end record does not count, whose
  // offsets a rewrite would leave stale.
  if (at != directoryEnd) {
    const bool signature = directoryEnd - at >= 6 && Get32(a, at) == kDigitalSignature &&
                           Get16(a, at + 4) == directoryEnd - at - 6;
    if (!signature) {
      return Fail(error, "the central directory has " + std::to_string(directoryEnd - at) +
                             " bytes beyond the " + std::to_string(count) +
                             " entries its end record counts");
    }
  }

  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    if (!ReadLocalHeader(a, layout, i, layout.entries[i], error)) return false;
  }
  layout.order.resize(layout.entries.size());
  for (std::size_t i = 0; i < layout.order.size(); ++i) layout.order[i] = i;
  std::sort(layout.order.begin(), layout.order.end(), [&](std::size_t x, std::size_t y) {
    return layout.entries[x].local < layout.entries[y].local;
  });
  for (std::size_t k = 0; k < layout.order.size(); ++k) {
    Entry& entry = layout.entries[layout.order[k]];
    const std::string label = EntryLabel(layout.order[k]);
    const bool last = k + 1 == layout.order.size();
    const std::size_t next = last ? layout.directory : layout.entries[layout.order[k + 1]].local;
    const std::string what = last ? "the central directory" : EntryLabel(layout.order[k + 1]);
    if (next == entry.local) {
      return Fail(error, label + " and " + what + " share the local header at " + At(entry.local));
    }
    // The entry's data, and the shortest data descriptor if it has one,
    // must end before the next thing begins.
    const std::uint16_t localFlags = Get16(a, entry.local + 6);
    const std::uint64_t descriptor =
        ((entry.flags | localFlags) & kDescriptorFlag) != 0 ? kShortestDescriptor : 0;
    const bool fits = entry.dataBegin <= next && entry.compressedSize <= next - entry.dataBegin &&
                      descriptor <= next - entry.dataBegin - entry.compressedSize;
    if (!fits) {
      return Fail(error, label + ": its data (" + std::to_string(entry.compressedSize) +
                             " bytes from " + At(entry.dataBegin) + ") overlaps " + what + " at " +
                             At(next));
    }
    entry.end = next;
  }
  layout.firstEntry =
      layout.order.empty() ? layout.directory : layout.entries[layout.order[0]].local;
  return true;
}

// The name an Info-ZIP Unicode Path field gives the entry: version 1, the
// CRC-32 of the header's name field (so a renamer that left the field
// behind is found out), then the UTF-8 name. The central record's field
// comes first; the two headers' names are the same.
std::optional<std::string_view> UnicodePath(const Entry& entry) {
  const std::uint32_t crc = Crc32(entry.name);
  for (const std::string_view extra : {entry.centralExtra, entry.localExtra}) {
    for (const auto& field : ReadExtra(extra).fields) {
      if (field.id != kUnicodePathId) continue;
      const std::string_view data = FieldData(extra, field);
      if (data.size() < 6 || data[0] != 1 || Get32(data, 1) != crc) continue;
      const std::string_view name = data.substr(5);
      if (IsUtf8(name)) return name;
    }
  }
  return std::nullopt;
}

// The extra field block less its Unicode Path fields.
std::string WithoutUnicodePath(std::string_view extra) {
  const ExtraFields parsed = ReadExtra(extra);
  std::string result;
  for (const auto& field : parsed.fields) {
    if (field.id != kUnicodePathId)
      result.append(extra.substr(field.begin, field.end - field.begin));
  }
  result.append(extra.substr(parsed.tail));
  return result;
}

// The central record's extra field block for the entry's new offset: the
// Unicode Path fields dropped when the name changes, the offset put in the
// ZIP64 field when it lives there or no longer fits 32 bits.
std::string CentralExtra(const Entry& entry, bool renamed, bool offsetIn64, std::uint64_t offset) {
  const std::string_view extra = entry.centralExtra;
  const auto& fields = entry.centralFields.fields;
  std::string result;
  const bool addZip64Field = offsetIn64 && entry.zip64Field == kNone;
  if (addZip64Field) {
    Append(result, kZip64FieldId, 2);
    Append(result, 8, 2);
    Append(result, offset, 8);
  }
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const auto& field = fields[f];
    if (renamed && field.id == kUnicodePathId) continue;
    if (f != entry.zip64Field || !offsetIn64) {
      result.append(extra.substr(field.begin, field.end - field.begin));
      continue;
    }
    std::string data(FieldData(extra, field));
    if (entry.offsetIn64) {
      Set(data, entry.zip64OffsetAt, offset, 8);
    } else {
      std::string value;
      Append(value, offset, 8);
      data.insert(entry.zip64OffsetAt, value);
    }
    Append(result, kZip64FieldId, 2);
    Append(result, data.size(), 2);
    result.append(data);
  }
  result.append(extra.substr(entry.centralFields.tail));
  return result;
}

bool Repair(std::string_view archive, const NameReader& read, std::uint64_t largest32,
            std::string& out, std::vector<ZipNameChange>& changes, std::string& error) {
  Layout layout;
  if (!ReadLayout(archive, layout, error)) return false;

  std::vector<std::optional<std::string>> names(layout.entries.size());
  std::size_t growth = 0;
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const Entry& entry = layout.entries[i];
    if ((entry.flags & kUtf8Flag) != 0) continue;
    const bool ascii = IsAscii(entry.name);
    std::optional<NameReading> reading;
    if (const auto path = UnicodePath(entry)) {
      // An all-ASCII name whose field says the same needs nothing.
      if (!ascii || *path != entry.name)
        reading = NameReading{std::string(*path), "Unicode Path field"};
    } else if (!ascii && read) {
      reading = read(entry.name);
      if (reading && (reading->utf8.empty() || !IsUtf8(reading->utf8))) {
        return Fail(error, EntryLabel(i) + ": the name reader gave no UTF-8 name");
      }
    }
    if (!reading) continue;
    if (reading->utf8.size() > kLongestName) {
      return Fail(error, EntryLabel(i) + ": the UTF-8 name would be longer than 65535 bytes");
    }
    growth += 2 * reading->utf8.size();
    names[i] = reading->utf8;
    changes.push_back({std::string(entry.name), std::move(reading->utf8), std::move(reading->how)});
  }
  if (changes.empty()) {
    out.assign(archive);
    return true;
  }

  out.reserve(archive.size() + growth + 12 * layout.entries.size() + kZip64EndSize + kLocatorSize);
  out.append(archive.substr(0, layout.firstEntry));
  std::vector<std::uint64_t> offsets(layout.entries.size());
  for (const std::size_t i : layout.order) {
    const Entry& entry = layout.entries[i];
    offsets[i] = out.size() - layout.base;
    if (names[i]) {
      const std::string extra = WithoutUnicodePath(entry.localExtra);
      const std::size_t header = out.size();
      out.append(archive.substr(entry.local, kLocalSize));
      Set(out, header + 6, Get16(out, header + 6) | kUtf8Flag, 2);
      Set(out, header + 26, names[i]->size(), 2);
      Set(out, header + 28, extra.size(), 2);
      out.append(*names[i]);
      out.append(extra);
    } else {
      out.append(archive.substr(entry.local, entry.dataBegin - entry.local));
    }
    out.append(archive.substr(entry.dataBegin, entry.end - entry.dataBegin));
  }

  const std::size_t directory = out.size();
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const Entry& entry = layout.entries[i];
    const bool renamed = names[i].has_value();
    const bool offsetIn64 = entry.offsetIn64 || offsets[i] > largest32;
    const std::string extra = CentralExtra(entry, renamed, offsetIn64, offsets[i]);
    if (extra.size() > kLongestExtra) {
      return Fail(error, EntryLabel(i) + ": its extra field has no room for a ZIP64 offset");
    }
    const std::string_view name = renamed ? std::string_view(*names[i]) : entry.name;
    const std::size_t header = out.size();
    out.append(archive.substr(entry.central, kCentralSize));
    if (renamed) {
      Set(out, header + 8, Get16(out, header + 8) | kUtf8Flag, 2);
      // Info-ZIP's unzip (Debian's 6.0) reads the name of an entry made on
      // FAT or HPFS as OEM bytes whatever the flag says. NTFS keeps the
      // same MS-DOS attributes, and there the flag is honoured.
      const std::uint16_t madeBy = Get16(out, header + 4);
      if ((madeBy >> 8) == kHostFat || (madeBy >> 8) == kHostHpfs) {
        Set(out, header + 4, (madeBy & 0xFF) | kHostNtfs << 8, 2);
      }
    }
    if (offsetIn64 && !entry.offsetIn64) {
      const std::uint16_t needed = Get16(out, header + 6);
      if ((needed & 0xFF) < kZip64Version)
        Set(out, header + 6, (needed & 0xFF00) | kZip64Version, 2);
    }
    Set(out, header + 28, name.size(), 2);
    Set(out, header + 30, extra.size(), 2);
    Set(out, header + 42, offsetIn64 ? kMarker32 : offsets[i], 4);
    out.append(name);
    out.append(extra);
    out.append(archive.substr(
        entry.central + kCentralSize + entry.name.size() + entry.centralExtra.size(),
        entry.centralLength - kCentralSize - entry.name.size() - entry.centralExtra.size()));
  }
  out.append(archive.substr(layout.recordsEnd, layout.directoryEnd - layout.recordsEnd));

  const std::uint64_t directorySize = out.size() - directory;
  const std::uint64_t directoryOffset = directory - layout.base;
  // The end record's 32-bit fields keep the ZIP64 marker they had, and take
  // it where the value no longer fits; then a ZIP64 end record must carry
  // the values.
  const std::uint32_t oldSize = Get32(archive, layout.end + 12);
  const std::uint32_t oldOffset = Get32(archive, layout.end + 16);
  const bool sizeIn64 = oldSize == kMarker32 || directorySize > largest32;
  const bool offsetIn64 = oldOffset == kMarker32 || directoryOffset > largest32;
  if (layout.zip64 || sizeIn64 || offsetIn64) {
    const std::size_t record = out.size();
    if (layout.zip64) {
      out.append(archive.substr(layout.zip64End, layout.locator - layout.zip64End));
    } else {
      const std::uint64_t count = layout.entries.size();
      Append(out, kZip64EndSignature, 4);
      Append(out, kZip64EndSize - 12, 8);
      Append(out, kZip64Version, 2);  // made by
      Append(out, kZip64Version, 2);  // needed to extract
      Append(out, 0, 4);              // this disk
      Append(out, 0, 4);              // the central directory's disk
      Append(out, count, 8);
      Append(out, count, 8);
      Append(out, 0, 8);  // size and offset, set below
      Append(out, 0, 8);
    }
    Set(out, record + 40, directorySize, 8);
    Set(out, record + 48, directoryOffset, 8);
    const std::size_t locator = out.size();
    if (layout.zip64) {
      out.append(archive.substr(layout.locator, kLocatorSize));
    } else {
      Append(out, kZip64LocatorSignature, 4);
      Append(out, 0, 4);  // the record's disk
      Append(out, 0, 8);  // its offset, set below
      Append(out, 1, 4);  // disks in all
    }
    Set(out, locator + 8, record - layout.base, 8);
  }
  const std::size_t end = out.size();
  out.append(archive.substr(layout.end));
  Set(out, end + 12, sizeIn64 ? kMarker32 : directorySize, 4);
  Set(out, end + 16, offsetIn64 ? kMarker32 : directoryOffset, 4);
  return true;
}

}  // namespace

bool RepairZipNames(std::string_view archive, const NameReader& read, std::string& out,
                    std::vector<ZipNameChange>& changes, std::string& error) {
  return detail::RepairZipNames(archive, read, detail::kLargest32, out, changes, error);
}

bool detail::RepairZipNames(std::string_view archive, const NameReader& read,
                            std::uint64_t largest32, std::string& out,
                            std::vector<ZipNameChange>& changes, std::string& error) {
  out.clear();
  changes.clear();
  error.clear();
  if (Repair(archive, read, std::min(largest32, kLargest32), out, changes, error)) return true;
  out.clear();
  changes.clear();
  return false;
}

bool LooksLikeZip(std::string_view bytes) {
  return bytes.size() >= 4 &&
         (Get32(bytes, 0) == kLocalSignature || Get32(bytes, 0) == kEndSignature);
}

bool ReadZipEntries(std::string_view archive, std::vector<ZipEntry>& entries, std::string& error) {
  entries.clear();
  error.clear();
  Layout layout;
  if (!ReadLayout(archive, layout, error)) return false;
  entries.reserve(layout.entries.size());
  for (const Entry& entry : layout.entries) {
    entries.push_back(
        {entry.name, entry.flags, entry.method, entry.crc, entry.compressedSize, entry.size,
         archive.substr(entry.dataBegin, static_cast<std::size_t>(entry.compressedSize))});
  }
  return true;
}

}  // namespace quornel::engine::repair
