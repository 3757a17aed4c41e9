// ZIP entry names written in CP932 become UTF-8 with the UTF-8 flag, in both
// headers, while everything else in the archive keeps its bytes and every
// offset follows the names' new lengths. The archives are made here by a
// small writer; the expected result of a repair is the same archive written
// with the new names, so a wrong offset, size or flag shows as a byte that
// differs. Info-ZIP's unzip, bsdtar and Python's zipfile then read repaired
// archives as a user's tools would.
#include "engine/repair/zip_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace repair = quornel::engine::repair;
using repair::NameReading;
using repair::ZipNameChange;
using namespace std::string_literals;

// A few names in CP932 with what they say in UTF-8. 表 ends in 0x5C, the
// byte of '\\', and ｱ is a single byte.
const std::string kFile = "\x83\x74\x83\x40\x83\x43\x83\x8B.txt";
const std::string kFileUtf8 = "ファイル.txt";
const std::string kFolder = "\x93\xFA\x96\x7B\x8C\xEA/";
const std::string kFolderUtf8 = "日本語/";
const std::string kTable = "\x93\xFA\x96\x7B\x8C\xEA/\x95\x5C.txt";
const std::string kTableUtf8 = "日本語/表.txt";
const std::string kHalfWidth = "\xB1.txt";
const std::string kHalfWidthUtf8 = "ｱ.txt";
// The second byte of this name is also 0x5C, so a reader that scanned the raw bytes for '\\' would
// find one inside a two-byte character.
const std::string kSoft = "\x83\x5C\x83\x74\x83\x67.txt";
const std::string kSoftUtf8 = "ソフト.txt";

// Built on first call, after the constants above are set, and shared by ReadCp932 and Repaired, so
// the expected archives and the repair use one table.
const std::map<std::string, std::string>& Cp932Names() {
  static const std::map<std::string, std::string> names = {{kFile, kFileUtf8},
                                                           {kFolder, kFolderUtf8},
                                                           {kTable, kTableUtf8},
                                                           {kHalfWidth, kHalfWidthUtf8},
                                                           {kSoft, kSoftUtf8}};
  return names;
}

// Reads only the raw names in the table. Any other bytes give nullopt, and such an entry keeps its
// name and flags both in Repaired and, as the tests expect, in the repair.
std::optional<NameReading> ReadCp932(std::string_view raw) {
  const auto found = Cp932Names().find(std::string(raw));
  if (found == Cp932Names().end()) return std::nullopt;
  return NameReading{found->second, "CP932"};
}

// Bitwise CRC-32 with the reflected polynomial, an all-ones start and a final inversion, as ZIP
// headers and the Unicode Path field use it. For empty input no bit is processed, so the result is
// ~0xFFFFFFFF = 0.
std::uint32_t Crc(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c ^= static_cast<unsigned char>(ch);
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

// Low byte first, keeping only the lowest `bytes` bytes of value. For example Le(0x0102, 2) gives
// "\x02\x01", and Le(0xFFFFFFFF, 4) gives four 0xFF bytes.
std::string Le(std::uint64_t value, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(value >> (8 * i) & 0xFF);
  return s;
}

// One extra field: a 2-byte id, a 2-byte data length, then the data. The length keeps only 16
// bits, so data over 65535 bytes would get a wrong length.
std::string Field(std::uint16_t id, std::string_view data) {
  return Le(id, 2) + Le(data.size(), 2) + std::string(data);
}

// One stored entry for Write.
struct Item {
  // Written in the central record, and also in the local header unless localName is set.
  std::string name;  // raw bytes
  // Always written uncompressed (method 0), so the compressed and uncompressed sizes are equal
  // everywhere.
  std::string data = "data";
  // Written to both headers; bit 3 is added on top of it whenever descriptor is set.
  std::uint16_t flags = 0;
  std::optional<std::string> localName;  // the local header's, where it differs
  bool descriptor =
      false;  // bit 3: no CRC or sizes in the local header, a descriptor after the data
  // Only matters with descriptor. When false, the descriptor starts straight with the CRC.
  bool descriptorSignature = true;
  // Both headers then hold 0xFFFFFFFF for the sizes and a 0x0001 field with both 8-byte sizes, and
  // the version needed becomes 45.
  bool zip64 = false;                      // sizes in ZIP64 fields, a 64-bit descriptor
  // The central record then holds 0xFFFFFFFF as the offset and puts the 8-byte offset in its
  // 0x0001 field, after any sizes.
  bool offsetIn64 = false;                 // the central offset in a ZIP64 field
  // Written as field 0x7075: pathVersion, a 4-byte CRC (of the raw name unless pathCrc is set),
  // then these bytes.
  std::optional<std::string> unicodePath;  // an Info-ZIP Unicode Path field
  bool pathInLocal = true;
  bool pathInCentral = true;
  std::optional<std::uint32_t> pathCrc;  // instead of the name's CRC
  char pathVersion = 1;
  // Appended after the ZIP64 and Unicode Path fields, so their positions inside the extra block do
  // not move.
  std::string extra;    // further fields, in both headers
  std::string comment;  // the file comment
  // Counted in the next entry's offset, or before the directory for the last entry.
  std::string after;    // bytes left between this entry and the next
};

struct Archive {
  std::vector<Item> items;
  // May repeat an index; a repeat writes two central records that point at one local header.
  std::vector<std::size_t> centralOrder;  // empty: the items' order
  std::string stub;
  // When false, every recorded offset has the stub's length taken away, which the repair must keep
  // consistent.
  bool stubCounted = true;  // offsets count from the start of the file, not from the stub's end
  bool zip64End = false;
  // Only take effect when zip64End is set. When false, the 32-bit end record holds the real value
  // even though the ZIP64 records exist.
  bool sizeMarked = true;  // the end record's size and offset hold 0xFFFFFFFF with zip64End
  bool offsetMarked = true;
  // Written after the last central record and counted in the directory's size.
  std::optional<std::string> signature;  // a digital signature record ending the directory
  std::string comment;
};

struct Written {
  std::string bytes;
  // Indexed by item, not by central order, and relative to the same base as the directory offset.
  std::vector<std::uint64_t> offsets;  // of the local headers, as recorded
  std::uint64_t directoryOffset = 0;
};

// Writes each local header, data and optional descriptor in item order while recording offsets,
// then the central records in centralOrder, then the optional signature, the ZIP64 end record and
// locator, and the end record.
Written WriteWithOffsets(const Archive& archive) {
  Written w;
  std::string& out = w.bytes;
  out = archive.stub;
  // base is the stub's length only when the stub is not counted, so both offsets and
  // directoryOffset skip it.
  const std::size_t base = archive.stubCounted ? 0 : archive.stub.size();
  for (const Item& item : archive.items) {
    w.offsets.push_back(out.size() - base);
    const std::uint64_t size = item.data.size();
    const std::uint32_t crc = Crc(item.data);
    const std::string& name = item.localName ? *item.localName : item.name;
    std::string extra;
    // The local ZIP64 field gives the uncompressed size, then the compressed size. Both are the
    // same value because data is stored.
    if (item.zip64) extra += Field(0x0001, Le(size, 8) + Le(size, 8));
    if (item.unicodePath && item.pathInLocal) {
      extra += Field(0x7075, std::string(1, item.pathVersion) +
                                 Le(item.pathCrc.value_or(Crc(item.name)), 4) + *item.unicodePath);
    }
    extra += item.extra;
    // Signature, version needed, flags, method 0 (stored), then fixed time and date fields: 14
    // bytes before the CRC.
    out += Le(0x04034b50, 4) + Le(item.zip64 ? 45 : 20, 2) +
           Le(item.flags | (item.descriptor ? 8 : 0), 2) + Le(0, 2) + Le(0x6000, 2) + Le(0x5821, 2);
    // With a descriptor the CRC and both sizes are zero here. Readers find them after the data.
    if (item.descriptor) {
      out += std::string(12, '\0');
    } else {
      // 0xFFFFFFFF sends ZIP64 readers to the 0x0001 field.
      out += Le(crc, 4) + Le(item.zip64 ? 0xFFFFFFFF : size, 4) +
             Le(item.zip64 ? 0xFFFFFFFF : size, 4);
    }
    out += Le(name.size(), 2) + Le(extra.size(), 2) + name + extra + item.data;
    if (item.descriptor) {
      // With a signature and 32-bit sizes the descriptor is 4+4+4+4 = 16 bytes. Without a
      // signature it is 12 bytes, and with 64-bit sizes it is 24 bytes with a signature and 20
      // without.
      if (item.descriptorSignature) out += Le(0x08074b50, 4);
      out += Le(crc, 4) + Le(size, item.zip64 ? 8 : 4) + Le(size, item.zip64 ? 8 : 4);
    }
    out += item.after;
  }
  // Absolute position; directorySize and directoryOffset are derived from it below.
  const std::size_t directory = out.size();
  std::vector<std::size_t> order = archive.centralOrder;
  if (order.empty()) {
    for (std::size_t i = 0; i < archive.items.size(); ++i) order.push_back(i);
  }
  for (const std::size_t i : order) {
    const Item& item = archive.items[i];
    const std::uint64_t size = item.data.size();
    const bool in64 = item.zip64 || item.offsetIn64;
    std::string extra;
    // The central ZIP64 field holds only what is marked: both sizes when zip64, then the offset
    // when offsetIn64. For "a.txt" with offsetIn64 alone, the field is 4 header bytes plus 8 data
    // bytes.
    if (item.zip64 || item.offsetIn64) {
      extra += Field(0x0001, (item.zip64 ? Le(size, 8) + Le(size, 8) : "") +
                                 (item.offsetIn64 ? Le(w.offsets[i], 8) : ""));
    }
    if (item.unicodePath && item.pathInCentral) {
      extra += Field(0x7075, std::string(1, item.pathVersion) +
                                 Le(item.pathCrc.value_or(Crc(item.name)), 4) + *item.unicodePath);
    }
    extra += item.extra;
    // 46 fixed bytes before the name. Among them the flags are at 8, the compressed size at 20,
    // the disk number at 34 and the local header offset at 42; the refusal cases patch these
    // positions.
    out += Le(0x02014b50, 4) + Le(0x031E, 2) + Le(in64 ? 45 : 20, 2) +
           Le(item.flags | (item.descriptor ? 8 : 0), 2) + Le(0, 2) + Le(0x6000, 2) +
           Le(0x5821, 2) + Le(Crc(item.data), 4) + Le(item.zip64 ? 0xFFFFFFFF : size, 4) +
           Le(item.zip64 ? 0xFFFFFFFF : size, 4) + Le(item.name.size(), 2) + Le(extra.size(), 2) +
           Le(item.comment.size(), 2) + Le(0, 2) + Le(0, 2) + Le(0x81A40000u, 4) +
           Le(item.offsetIn64 ? 0xFFFFFFFF : w.offsets[i], 4) + item.name + extra + item.comment;
  }
  if (archive.signature)
    out += Le(0x05054b50, 4) + Le(archive.signature->size(), 2) + *archive.signature;
  // Spans the central records and the signature record, from the absolute directory start.
  const std::uint64_t directorySize = out.size() - directory;
  w.directoryOffset = directory - base;
  const std::uint64_t count = order.size();
  // The ZIP64 end record is 56 bytes. Its size field holds 44, which leaves out the signature and
  // the size field itself (56 - 12).
  if (archive.zip64End) {
    // Taken before the record is appended, so the locator points at its first byte, relative to
    // base.
    const std::uint64_t record = out.size() - base;
    out += Le(0x06064b50, 4) + Le(44, 8) + Le(45, 2) + Le(45, 2) + Le(0, 8) + Le(count, 8) +
           Le(count, 8) + Le(directorySize, 8) + Le(w.directoryOffset, 8);
    // The 20-byte locator: signature, disk 0, the record's offset, and a total of 1 disk.
    out += Le(0x07064b50, 4) + Le(0, 4) + Le(record, 8) + Le(1, 4);
  }
  const bool sizeMarked = archive.zip64End && archive.sizeMarked;
  const bool offsetMarked = archive.zip64End && archive.offsetMarked;
  // The end record is 22 bytes plus the comment. The counts are at 8 and 10, the directory size at
  // 12, its offset at 16, and the comment length at 20.
  out += Le(0x06054b50, 4) + Le(0, 4) + Le(count, 2) + Le(count, 2) +
         Le(sizeMarked ? 0xFFFFFFFF : directorySize, 4) +
         Le(offsetMarked ? 0xFFFFFFFF : w.directoryOffset, 4) + Le(archive.comment.size(), 2) +
         archive.comment;
  return w;
}

std::string Write(const Archive& archive) { return WriteWithOffsets(archive).bytes; }

// The archive as a good repair leaves it: names read as CP932 (or from their
// Unicode Path field) in UTF-8, the flag set, the Unicode Path fields gone.
Archive Repaired(Archive archive) {
  // A Unicode Path field wins over the table. This is the outcome only for a field that the repair
  // takes; UnicodePathField builds its own expected archive for the other cases.
  for (Item& item : archive.items) {
    std::optional<std::string> name = item.unicodePath;
    if (!name) {
      if (const auto reading = ReadCp932(item.name)) name = reading->utf8;
    }
    // A name found in neither place keeps its bytes and flags.
    if (!name) continue;
    item.name = *name;
    // Bit 11 marks the name as UTF-8. The other flag bits, including bit 3 for descriptors, stay
    // as they were.
    item.flags |= 0x0800;
    // With the field gone, both headers lose 9 bytes plus the path's length, and every later
    // offset moves by that amount.
    item.unicodePath.reset();
  }
  return archive;
}

struct Result {
  bool ok = false;
  std::string out;
  std::vector<ZipNameChange> changes;
  std::string error;
};

// Results are filled only through RepairZipNames; the other tests expect out and changes to stay
// empty whenever ok is false.
Result Repair(std::string_view archive, const repair::NameReader& read = ReadCp932) {
  Result r;
  r.ok = repair::RepairZipNames(archive, read, r.out, r.changes, r.error);
  return r;
}

Item Named(std::string name, std::string data = "data") {
  Item item;
  item.name = std::move(name);
  item.data = std::move(data);
  return item;
}

Archive Of(std::vector<Item> items) {
  Archive archive;
  archive.items = std::move(items);
  return archive;
}

// readme.txt is not in the table and gets no change. The four changes come in archive order with
// the raw name, the UTF-8 name and the reading's label.
TEST(ZipNames, RenamesCp932NamesInBothHeaders) {
  const Archive input = Of({Named("readme.txt", "plain"), Named(kFolder, ""),
                            Named(kTable, "table"), Named(kFile, "file"), Named(kHalfWidth, "x")});
  const Result r = Repair(Write(input));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.out, Write(Repaired(input)));
  const std::vector<std::array<std::string, 3>> expected = {{kFolder, kFolderUtf8, "CP932"},
                                                            {kTable, kTableUtf8, "CP932"},
                                                            {kFile, kFileUtf8, "CP932"},
                                                            {kHalfWidth, kHalfWidthUtf8, "CP932"}};
  ASSERT_EQ(r.changes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.changes[i].before, expected[i][0]);
    EXPECT_EQ(r.changes[i].after, expected[i][1]);
    EXPECT_EQ(r.changes[i].how, expected[i][2]);
  }
}

// Everything but the names and the flags stays as the writer made it, and
// the offsets follow: the expected archive is written with the new names.
TEST(ZipNames, KeepsLayoutAndMovesOffsets) {
  const Archive plain =
      Of({Named("a.txt", "first entry"), Named(kFile, "second"), Named(kSoft, "third")});
  const std::vector<std::pair<std::string, std::function<void(Archive&)>>> cases = {
      {"data descriptors with signature",
       [](Archive& a) {
         for (Item& i : a.items) i.descriptor = true;
       }},
      {"data descriptors without signature",
       [](Archive& a) {
         for (Item& i : a.items) {
           i.descriptor = true;
           i.descriptorSignature = false;
         }
       }},
      {"ZIP64 entries and end records",
       [](Archive& a) {
         // Every entry gets ZIP64 sizes and offset. Entry 1 also gets a descriptor, so it gets the
         // 24-byte, 64-bit form.
         for (Item& i : a.items) i.zip64 = i.offsetIn64 = true;
         a.items[1].descriptor = true;
         a.zip64End = true;
       }},
      {"ZIP64 end records with plain 32-bit values",
       [](Archive& a) {
         a.zip64End = true;
         // The ZIP64 records are present, but the 32-bit end record still holds real values, so
         // both places must be updated.
         a.sizeMarked = a.offsetMarked = false;
       }},
      {"stub counted in the offsets",
       [](Archive& a) { a.stub = "MZ stub\x00PK\x03\x04 not an entry"s; }},
      {"stub not counted in the offsets",
       [](Archive& a) {
         a.stub = "#!/bin/sh\nexit 0\n";
         a.stubCounted = false;
       }},
      {"stub not counted, ZIP64 end records",
       [](Archive& a) {
         a.stub = "#!/bin/sh\nexit 0\n";
         a.stubCounted = false;
         a.zip64End = true;
       }},
      {"bytes between entries and before the directory",
       [](Archive& a) {
         // Three bytes after each entry, the last set just before the directory; these gaps must
         // survive the offset shifts.
         for (Item& i : a.items) i.after = "gap";
       }},
      {"central directory in another order than the data",
       [](Archive& a) {
         // The central records come in another order than the data, so offsets cannot be worked
         // out from record order.
         a.centralOrder = {2, 0, 1};
       }},
      {"comments, other extra fields, encryption",
       [](Archive& a) {
         // The comment holds end-record signature bytes. A backward scan meets them before the
         // real end record.
         a.comment = "archive comment PK\x05\x06";
         for (Item& i : a.items) {
           i.comment = "about " + i.name;
           i.extra =
               Field(0x5455, "\x01\x00\x00\x00\x00"s) + Field(0x000A, std::string(32, '\x01'));
         }
         // Bit 0 marks entry 2 as encrypted. Its data is copied as it is and its name is still
         // repaired.
         a.items[2].flags = 1;
         a.items[2].data = "\x12\x34\x56\x78\x9a\xbc\xde\xf0\x11\x22\x33\x44"s + "cipher";
       }},
      {"digital signature record", [](Archive& a) { a.signature = "signed"; }},
      {"extra field with padding that is no field",
       [](Archive& a) {
         // Three zero bytes cannot hold a 4-byte field header, so the extra block must be copied
         // without being parsed as fields.
         for (Item& i : a.items) i.extra = std::string(3, '\0');
       }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    Archive input = plain;
    change(input);
    const Result r = Repair(Write(input));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.out, Write(Repaired(input)));
    // Only kFile and kSoft are in the table; a.txt stays as it is.
    EXPECT_EQ(r.changes.size(), 2u);
  }
}

// Where an offset outgrows 32 bits it goes to a ZIP64 field, and the end
// records follow; the bound is lowered to reach this with small archives.
TEST(ZipNames, MovesOffsetsPast32BitsIntoZip64Fields) {
  // In the repaired archive the offsets are 0, 635 (30 + 5 + 600) and 1281, because kFileUtf8 is
  // 16 bytes against kFile's 12. The bound 1280 is crossed only because the name grew, since the
  // input's third offset is 1277.
  const Archive input = Of({Named("a.txt", std::string(600, 'a')),
                            Named(kFile, std::string(600, 'b')), Named(kSoft, "c")});
  const Archive repaired = Repaired(input);
  const Written plain = WriteWithOffsets(repaired);

  // Only the third entry's offset and the directory's lie past the bound.
  Archive third = repaired;
  third.items[2].offsetIn64 = true;
  third.zip64End = true;
  // The directory's size is under the bound, so only its offset is marked in the end record.
  third.sizeMarked = false;
  // Every offset but the first, and the directory's size, lie past 0.
  Archive all = repaired;
  // With a bound of 0 the first offset, 0, is not past it; the other two offsets and the directory
  // move to ZIP64.
  all.items[1].offsetIn64 = all.items[2].offsetIn64 = true;
  all.zip64End = true;
  // An entry that already has a ZIP64 field for its sizes gets the offset
  // after them.
  Archive withSizes = input;
  withSizes.items[2].zip64 = true;
  Archive withSizesRepaired = Repaired(withSizes);
  // The offset follows the sizes in the same 0x0001 field, as the writer orders them.
  withSizesRepaired.items[2].offsetIn64 = true;
  withSizesRepaired.zip64End = true;
  withSizesRepaired.sizeMarked = false;

  const std::vector<std::tuple<std::string, Archive, std::uint64_t, Archive>> cases = {
      {"third entry", input, plain.offsets[2] - 1, third},
      {"all", input, 0, all},
      {"ZIP64 sizes already", withSizes, plain.offsets[2] - 1, withSizesRepaired},
  };
  for (const auto& [what, before, bound, after] : cases) {
    SCOPED_TRACE(what);
    Result r;
    // The detail form takes the 32-bit bound as a parameter, so small archives can reach the ZIP64
    // paths.
    r.ok =
        repair::detail::RepairZipNames(Write(before), ReadCp932, bound, r.out, r.changes, r.error);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.out, Write(after));
  }
}

TEST(ZipNames, UnicodePathField) {
  const auto path = [](std::string name, std::string utf8) {
    Item item = Named(std::move(name));
    item.unicodePath = std::move(utf8);
    return item;
  };
  struct Case {
    std::string what;
    Item item;
    std::string after;  // empty: untouched
    std::string how;
  };
  // Each variant places the same field in one header only; the repair must still find it there.
  Item localOnly = path(kFile, "ファイル（正）.txt");
  localOnly.pathInCentral = false;
  Item centralOnly = path(kFile, "ファイル（正）.txt");
  centralOnly.pathInLocal = false;
  Item staleCrc = path(kFile, "古い名前.txt");
  // The CRC of other bytes, so the field no longer matches the raw name it sits beside.
  staleCrc.pathCrc = Crc("old name");
  // These bytes are not valid UTF-8, so the field cannot be taken.
  Item notUtf8 = path(kFile, "\xFF\xFE.txt");
  Item version2 = path(kFile, "ファイル（正）.txt");
  version2.pathVersion = 2;
  Item unknownStale = path("\x81\x40unknown", "x.txt");
  unknownStale.pathCrc = 0;

  const std::vector<Case> cases = {
      {"in both headers", path(kFile, "ファイル（正）.txt"), "ファイル（正）.txt",
       "Unicode Path field"},
      {"in the local header only", localOnly, "ファイル（正）.txt", "Unicode Path field"},
      {"in the central record only", centralOnly, "ファイル（正）.txt", "Unicode Path field"},
      {"'?' written for what the code page lacked", path("?.txt", "表.txt"), "表.txt",
       "Unicode Path field"},
      {"stale CRC: the reader decides", staleCrc, kFileUtf8, "CP932"},
      {"not UTF-8: the reader decides", notUtf8, kFileUtf8, "CP932"},
      {"another version: the reader decides", version2, kFileUtf8, "CP932"},
      {"ASCII name saying the same", path("same.txt", "same.txt"), "", ""},
      {"stale, and the reader does not know the name", unknownStale, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // first.txt comes first, so the case's entry is entry index 1 and any change is changes[0].
    const Archive input = Of({Named("first.txt"), c.item});
    // Counts the reader's calls. The expected counts show first.txt is never passed to it, and a
    // Unicode Path field that is taken means no call for that entry.
    int asked = 0;
    const Result r = Repair(Write(input), [&](std::string_view raw) {
      ++asked;
      return ReadCp932(raw);
    });
    ASSERT_TRUE(r.ok) << r.error;
    if (c.after.empty()) {
      EXPECT_EQ(r.out, Write(input));
      EXPECT_TRUE(r.changes.empty());
      continue;
    }
    Archive expected = input;
    expected.items[1].name = c.after;
    // The case items have flags 0, so the result is just the UTF-8 bit.
    expected.items[1].flags = 0x0800;
    // The field is dropped whether or not it was used, as long as the name changes.
    expected.items[1].unicodePath.reset();  // stale or used, it is gone
    EXPECT_EQ(r.out, Write(expected));
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0].before, c.item.name);
    EXPECT_EQ(r.changes[0].after, c.after);
    EXPECT_EQ(r.changes[0].how, c.how);
    // The reader is asked once exactly when its reading decided the name.
    EXPECT_EQ(asked, c.how == "CP932" ? 1 : 0);
  }
}

TEST(ZipNames, LeavesArchivesWithNothingToChangeAsTheyAre) {
  Item utf8 = Named("日本語.txt");
  utf8.flags = 0x0800;
  // The second name is not in the table, so the reader answers nullopt. The third name is flagged
  // UTF-8 already, so the reader is never asked about it.
  Archive withComment = Of({Named("a.txt"), Named("\x81\x40unknown.txt"), utf8});
  withComment.comment = "comment";
  withComment.zip64End = true;
  // No entries at all: only the end record and its comment.
  Archive empty;
  empty.comment = "nothing in here";
  int asked = 0;
  for (const Archive& archive : {withComment, empty, Of({Named("b/"), Named("b/c.txt")})}) {
    const std::string bytes = Write(archive);
    const Result r = Repair(bytes, [&](std::string_view raw) {
      ++asked;
      return ReadCp932(raw);
    });
    ASSERT_TRUE(r.ok) << r.error;
    // Byte for byte the same, with no change listed, whether or not there are ZIP64 records, a
    // comment or folders.
    EXPECT_EQ(r.out, bytes);
    EXPECT_TRUE(r.changes.empty());
  }
  EXPECT_EQ(asked, 1);  // only the unknown name; the flagged one is UTF-8 already
}

// The reader may read a name as the UTF-8 it already is: the flag is what
// changes. What it gives must be UTF-8 that fits a header.
TEST(ZipNames, TakesTheReadersWordWithinLimits) {
  // These bytes are valid UTF-8 but carry no flag.
  const std::string bytes = Write(Of({Named("na\xC3\xAFve.txt")}));
  const Result same = Repair(bytes, [](std::string_view raw) {
    return NameReading{std::string(raw), "UTF-8"};
  });
  ASSERT_TRUE(same.ok) << same.error;
  Item flagged = Named("na\xC3\xAFve.txt");
  flagged.flags = 0x0800;
  // The name's bytes are the same, so only bit 11 differs from the input.
  EXPECT_EQ(same.out, Write(Of({flagged})));
  ASSERT_EQ(same.changes.size(), 1u);
  EXPECT_EQ(same.changes[0].how, "UTF-8");

  // Cut short, a surrogate, overlong, past U+10FFFF, nothing, too long.
  for (const std::string& bad : {"\xC3"s, "\xED\xA0\x80"s, "\xE0\x80\xAF"s, "\xF4\x90\x80\x80"s,
                                 ""s, std::string(70000, 'n')}) {
    const Result r = Repair(bytes, [&](std::string_view) { return NameReading{bad, "broken"}; });
    EXPECT_FALSE(r.ok);
    // Entries are counted from 1 in messages, and a bad reading fails the whole archive.
    EXPECT_NE(r.error.find("entry 1: "), std::string::npos) << r.error;
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.changes.empty());
  }
}

// Overwrites with.size() bytes from at, so the length stays the same whenever the range lies
// inside the string.
std::string Patched(std::string bytes, std::size_t at, std::string_view with) {
  bytes.replace(at, with.size(), with);
  return bytes;
}

TEST(ZipNames, RefusesBrokenArchivesWithAClearError) {
  const Archive base = Of({Named("a.txt", "aaaa"), Named(kFile, "bbbb")});
  const Written w = WriteWithOffsets(base);
  const std::string& good = w.bytes;
  // The end record's start, since the archive has no comment.
  const std::size_t end = good.size() - 22;
  const std::size_t directory = w.directoryOffset;
  const std::size_t second = w.offsets[1];
  // The first central record is 46 fixed bytes plus "a.txt", with no extra field or comment.
  const std::size_t secondCentral = directory + 46 + 5;

  Archive mismatch = base;
  mismatch.items[1].localName = kSoft;
  Archive withDescriptor = base;
  withDescriptor.items[1].descriptor = true;
  const Written described = WriteWithOffsets(withDescriptor);
  // The descriptor is cut out; the directory's offset moves back with it.
  std::string noRoomForDescriptor = described.bytes;
  // The 16-byte signed descriptor sits just before the directory.
  noRoomForDescriptor.erase(described.directoryOffset - 16, 16);
  // size - 6 is the end record's directory offset field (22 - 16).
  noRoomForDescriptor = Patched(noRoomForDescriptor, noRoomForDescriptor.size() - 6,
                                Le(described.directoryOffset - 16, 4));
  Archive zip64 = base;
  zip64.zip64End = true;
  const std::string zip64Bytes = Write(zip64);
  // Counts back past the end record (22), the locator (20) and the ZIP64 end record (56).
  const std::size_t zip64End = zip64Bytes.size() - 22 - 20 - 56;
  Archive twice = Of({Named("a.txt")});
  // Two central records point at the local header at offset 0.
  twice.centralOrder = {0, 0};
  Archive offsetIn64 = Of({Named("a.txt")});
  offsetIn64.items[0].offsetIn64 = true;

  // Each case gives damaged bytes and a part of the expected message. The offsets follow the
  // record layouts laid out in WriteWithOffsets.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not a ZIP archive: too short"},
      {"PK\x03\x04 and then some text that is not an archive at all", "not a ZIP archive: no end"},
      {good + "x", "comment length does not match"},
      {good.substr(0, good.size() - 1), "not a ZIP archive"},
      {Patched(good, end + 4, Le(1, 2)), "split archives are not supported"},
      {Patched(good, end + 8, Le(1, 2)), "split archives are not supported"},
      {Patched(good, secondCentral + 34, Le(2, 2)),
       "split archives are not supported (entry 2 lies on disk 2)"},
      {Patched(good, end + 8, Le(50, 2) + Le(50, 2)), "counts 50 entries"},
      {Patched(good, end + 12, Le(9999, 4)), "central directory's size (9999)"},
      {Patched(good, end + 16, Le(9999, 4)), "central directory's offset (9999)"},
      {Patched(good, end + 8, Le(1, 2) + Le(1, 2)), "bytes beyond the 1 entries"},
      {Patched(good, directory, "PK\x09\x09"), "entry 1: no central directory record at offset"},
      {Patched(good, second, "PK\x09\x09"), "entry 2: no local header at offset"},
      {Patched(good, secondCentral + 42, Le(directory + 4, 4)), "entry 2: local header offset"},
      {Write(twice), "entry 1 and entry 2 share the local header at offset 0"},
      {Patched(good, directory + 20, Le(20, 4)),
       "entry 1: its data (20 bytes from offset 35) overlaps entry 2"},
      {Patched(good, secondCentral + 20, Le(5000, 4)), "entry 2: its data (5000 bytes"},
      {noRoomForDescriptor, "entry 2: its data (4 bytes"},
      {Patched(good, second + 28, Le(200, 2)),
       "entry 2: local header runs into the central directory"},
      {Write(mismatch), "entry 2: local header name does not match the central directory"},
      {Patched(good, secondCentral + 42, Le(0xFFFFFFFF, 4)),
       "entry 2: sizes or offset are marked as ZIP64"},
      // The field claims 4 of its 8 bytes.
      {Patched(Write(offsetIn64), 39 + 46 + 5 + 2, Le(4, 2)),
       "entry 1: ZIP64 extra field is too short"},
      {Patched(zip64Bytes, zip64End, "PK\x09\x09"), "no ZIP64 end of central directory record"},
      {Patched(zip64Bytes, zip64End + 56 + 8, Le(3, 8)), "disagree on where the archive begins"},
      {Patched(zip64Bytes, zip64End + 56 + 4, Le(1, 4)), "split archives are not supported"},
  };
  // Every refusal must leave out and changes empty and give a message that contains the expected
  // part.
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(message);
    const Result r = Repair(bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.changes.empty());
  }
}

// Cut short or with any one byte changed, an archive is refused with a
// message or repaired into one that reads back with the same data.
TEST(ZipNames, DamagedArchivesFailCleanly) {
  // Mixes a descriptor, ZIP64 sizes and offset, a Unicode Path field, ZIP64 end records and a
  // comment, so damage can land in each structure.
  Archive archive = Of({Named(kFile, "one"), Named("b.txt", "two"), Named(kSoft, "three")});
  archive.items[0].descriptor = true;
  archive.items[2].zip64 = archive.items[2].offsetIn64 = true;
  archive.items[1].unicodePath = "b.txt";
  archive.zip64End = true;
  archive.comment = "c";
  const std::string good = Write(archive);
  std::vector<std::string> damaged;
  // Every proper prefix, including the empty one.
  for (std::size_t n = 0; n < good.size(); ++n) damaged.push_back(good.substr(0, n));
  for (std::size_t at = 0; at < good.size(); ++at) {
    // Three masks flip the low bit, the high bit, and all bits of each byte in turn.
    for (const char change : {'\x01', '\x80', '\xFF'}) {
      std::string bytes = good;
      bytes[at] = static_cast<char>(bytes[at] ^ change);
      damaged.push_back(bytes);
    }
  }
  for (const std::string& bytes : damaged) {
    const Result r = Repair(bytes);
    // A refusal passes as long as it says why.
    if (!r.ok) {
      EXPECT_FALSE(r.error.empty());
      continue;
    }
    std::vector<repair::ZipEntry> before;
    std::vector<repair::ZipEntry> after;
    std::string error;
    // Whatever the repair accepts, ReadZipEntries must read both before and after, with the same
    // number of entries and the same data in order.
    ASSERT_TRUE(repair::ReadZipEntries(bytes, before, error)) << error;
    ASSERT_TRUE(repair::ReadZipEntries(r.out, after, error)) << error;
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].data, after[i].data);
  }
}

TEST(ZipNames, LooksLikeZip) {
  EXPECT_TRUE(repair::LooksLikeZip(Write(Of({Named("a")}))));
  // An archive with nothing but an end record still counts as ZIP.
  EXPECT_TRUE(repair::LooksLikeZip(Write(Archive{})));
  // Short prefixes of signatures and other headers are not taken as ZIP.
  for (const std::string_view bytes : {"", "PK", "PK\x03", "PK\x01\x02", "MZ\x90\x00"}) {
    EXPECT_FALSE(repair::LooksLikeZip(bytes)) << bytes;
  }
}

// Made by Info-ZIP's zip 3.0 writing to a pipe: deflated, with data
// descriptors and its UT and ux extra fields. The first name is ファイル.txt
// in CP932.
std::string ZipToolArchive() {
  static const char* const kHex =
      "504b03041400080008000539a6580000000000000000900000000c001c00837483408343838b2e74787455540900"
      "03da"
      "813866da81386675780b000104000000000400000000cb48cdc9c957c840905c19032a0200504b07081ef94ec00f"
      "0000"
      "0090000000504b03041400080008000539a6580000000000000000060000000a001c00726561646d652e74787455"
      "5409"
      "0003da813866da81386675780b0001040000000004000000002bc849cccce30200504b0708d0f915390800000006"
      "0000"
      "00504b01021e031400080008000539a6581ef94ec00f000000900000000c0018000000000001000000a481000000"
      "0083"
      "7483408343838b2e7478745554050003da81386675780b000104000000000400000000504b01021e031400080008"
      "0005"
      "39a658d0f9153908000000060000000a0018000000000001000000a48165000000726561646d652e747874555405"
      "0003"
      "da81386675780b000104000000000400000000504b05060000000002000200a2000000c10000000000";
  std::string bytes;
  const std::string_view hex = kHex;
  // Reads two hex digits per byte; a single trailing digit would be dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

TEST(ZipNames, RepairsWhatZipWrote) {
  const std::string input = ZipToolArchive();
  const Result r = Repair(input);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.changes.size(), 1u);
  EXPECT_EQ(r.changes[0].after, kFileUtf8);
  // The name grows by 4 bytes in each header; nothing else grows.
  EXPECT_EQ(r.out.size(), input.size() + 8);
  std::vector<repair::ZipEntry> before;
  std::vector<repair::ZipEntry> after;
  std::string error;
  ASSERT_TRUE(repair::ReadZipEntries(input, before, error)) << error;
  ASSERT_TRUE(repair::ReadZipEntries(r.out, after, error)) << error;
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].name, kFileUtf8);
  // The repair only adds bit 11, so flags such as the descriptor bit stay.
  EXPECT_EQ(after[0].flags, before[0].flags | 0x0800);
  EXPECT_EQ(after[1].name, "readme.txt");
  EXPECT_EQ(after[1].flags, before[1].flags);
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Method 8 is deflate. The entries' data and CRC are carried over unchanged with the names.
    EXPECT_EQ(after[i].method, 8);
    EXPECT_EQ(after[i].data, before[i].data);
    EXPECT_EQ(after[i].crc, before[i].crc);
  }
}

// Other tools' reading of repaired archives.

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs through the shell with stderr merged into the output. status stays -1 if popen fails;
// otherwise it is pclose's wait status, so 0 means the command exited with 0.
CommandResult RunCommand(const std::string& command) {
  CommandResult run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.output.append(buffer.data(), n);
  run.status = pclose(pipe);
  return run;
}

// Uses the shell's command -v, which succeeds only when the tool is found on the PATH.
bool HaveTool(const std::string& tool) { return RunCommand("command -v " + tool).status == 0; }

struct ToolCase {
  std::string file;
  std::string bytes;  // repaired
  std::vector<std::pair<std::string, std::string>>
      entries;  // UTF-8 name, data (empty when compressed)
};

const std::vector<ToolCase>& ToolCases() {
  // Built once and shared by all three tool tests and SetUpTestSuite, so each archive is repaired
  // a single time.
  static const std::vector<ToolCase> cases = [] {
    std::vector<ToolCase> made;
    Archive archive =
        Of({Named("readme.txt", "plain"), Named(kFolder, ""), Named(kTable, "table data"),
            Named(kFile, "file data"), Named(kHalfWidth, "half"), Named("?.txt", "soft")});
    archive.items[2].descriptor = true;
    archive.items[3].zip64 = archive.items[3].offsetIn64 = true;
    archive.items[3].descriptor = true;
    archive.items[4].after = "gap";
    archive.items[5].unicodePath = kSoftUtf8;
    archive.items[5].comment = "from the Unicode Path field";
    archive.stub = "#!/bin/sh\necho self-extractor\nexit 0\n";
    archive.comment = "archive comment";
    const std::string input = Write(archive);
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"readme.txt", "plain"},  {kFolderUtf8, ""},        {kTableUtf8, "table data"},
        {kFileUtf8, "file data"}, {kHalfWidthUtf8, "half"}, {kSoftUtf8, "soft"}};

    ToolCase plain{"plain.zip", "", entries};
    std::vector<ZipNameChange> changes;
    std::string error;
    // ADD_FAILURE rather than ASSERT, because a fatal assertion cannot return from a lambda that
    // returns a vector.
    if (!repair::RepairZipNames(input, ReadCp932, plain.bytes, changes, error))
      ADD_FAILURE() << error;
    made.push_back(plain);

    // Every offset and the directory in ZIP64 form, as an archive past 4 GiB has them.
    ToolCase zip64{"zip64.zip", "", entries};
    // With a bound of 0 every offset but the first, and the directory, go to ZIP64.
    if (!repair::detail::RepairZipNames(input, ReadCp932, 0, zip64.bytes, changes, error))
      ADD_FAILURE() << error;
    made.push_back(zip64);

    ToolCase zip{"zip.zip", "", {{kFileUtf8, ""}, {"readme.txt", "plain\n"}}};
    // The first entry is deflated; these 8 lines of 18 bytes (144 bytes) are what Python's zipfile
    // reads out of it.
    for (int line = 0; line < 8; ++line) zip.entries[0].second += "hello hello hello\n";
    if (!repair::RepairZipNames(ZipToolArchive(), ReadCp932, zip.bytes, changes, error))
      ADD_FAILURE() << error;
    made.push_back(zip);
    return made;
  }();
  return cases;
}

class ZipNamesTools : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps concurrent test runs from sharing one directory.
    directory_ =
        std::filesystem::path(testing::TempDir()) / ("zip_names_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    for (const ToolCase& c : ToolCases()) {
      std::ofstream file(directory_ / c.file, std::ios::binary);
      file << c.bytes;
    }
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(directory_); }

  // Quoted for the shell, as each command is a single string.
  static std::string Path(const ToolCase& c) { return "'" + (directory_ / c.file).string() + "'"; }

  static inline std::filesystem::path directory_;
};

// Set for each command so that the tools print names as UTF-8 rather than escape them.
const char* const kUtf8Locale = "LC_ALL=C.UTF-8 ";

TEST_F(ZipNamesTools, UnzipListsAndTests) {
  if (!HaveTool("unzip")) GTEST_SKIP() << "no unzip";
  for (const ToolCase& c : ToolCases()) {
    SCOPED_TRACE(c.file);
    const CommandResult list = RunCommand(kUtf8Locale + std::string("unzip -l ") + Path(c));
    EXPECT_EQ(list.status, 0) << list.output;
    for (const auto& [name, data] : c.entries)
      EXPECT_NE(list.output.find(name), std::string::npos) << list.output;
    const CommandResult test = RunCommand(kUtf8Locale + std::string("unzip -t ") + Path(c));
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;
  }
}

TEST_F(ZipNamesTools, BsdtarLists) {
  if (!HaveTool("bsdtar")) GTEST_SKIP() << "no bsdtar";
  for (const ToolCase& c : ToolCases()) {
    SCOPED_TRACE(c.file);
    const CommandResult list = RunCommand(kUtf8Locale + std::string("bsdtar -tf ") + Path(c));
    EXPECT_EQ(list.status, 0) << list.output;
    std::string expected;
    for (const auto& [name, data] : c.entries) expected += name + "\n";
    // bsdtar must list exactly these names, in archive order and one per line, with nothing else
    // in its output.
    EXPECT_EQ(list.output, expected);
  }
}

TEST_F(ZipNamesTools, PythonZipfileReadsNamesAndData) {
  const std::filesystem::path python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "no " << python;
  // zipfile checks each local header's name and flag against the central
  // record, and each entry's CRC.
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
      "    assert z.testzip() is None\n"
      "    for i in z.infolist():\n"
      "        sys.stdout.buffer.write(i.filename.encode() + b'\\t' + z.read(i).hex().encode() + "
      "b'\\n')\n";
  for (const ToolCase& c : ToolCases()) {
    SCOPED_TRACE(c.file);
    const CommandResult run = RunCommand(python.string() + " -c \"" + script + "\" " + Path(c));
    EXPECT_EQ(run.status, 0) << run.output;
    std::string expected;
    for (const auto& [name, data] : c.entries) {
      std::string hex;
      // Lower-case digits, matching the output of Python's bytes.hex().
      for (const char ch : data) {
        static const char* const kDigits = "0123456789abcdef";
        hex += kDigits[static_cast<unsigned char>(ch) >> 4];
        hex += kDigits[static_cast<unsigned char>(ch) & 15];
      }
      expected += name + "\t" + hex + "\n";
    }
    EXPECT_EQ(run.output, expected);
  }
}

}  // namespace
