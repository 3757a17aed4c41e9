// The two sides of a wrong reading: the encoding the bytes were written in
// (the original) and the code page a program read them in (the reading),
// each exactly as Windows converts it, since Windows programs did the
// damage. A reading is undone by taking each character back to the bytes
// it was read from (a character may have been read from several byte
// strings: CP932 has some characters twice, and reads every unassigned
// pair as ・), and the bytes are then read as the original.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quornel::engine::repair {

// kUtf8Via1252 and kShiftJisVia1252: text in UTF-8 or Shift_JIS that was
// read as Windows-1252 (or Latin-1) once already and written in UTF-8, so
// that its bytes are UTF-8 of what that reading made (ã\u0081\u0093 for
// こ); a second wrong reading of those bytes is the damage done twice.
enum class Original : std::uint8_t { kUtf8, kShiftJis, kEucJp, kUtf8Via1252, kShiftJisVia1252 };
// kCp1252 reads 80-9F as Windows-1252 does and also as Latin-1 does (C1
// controls): no character comes from two bytes that way, and programs of
// both kinds did this damage.
enum class Reading : std::uint8_t { kCp932, kCp1252, kCp437, kEucJp };

[[nodiscard]] const char* OriginalName(Original original);
[[nodiscard]] const char* ReadingName(Reading reading);

// One to two bytes a reading read as one character. `endOnly`: a lead byte
// the text ended on, which CP932 reads as ・ alone. `unassigned`: the code
// page has no character there and read its default character (・), so the
// bytes are one guess among many.
struct ReadBytes {
  std::uint8_t size = 0;
  bool endOnly = false;
  bool unassigned = false;
  std::uint8_t bytes[2] = {0, 0};
};

class ReadingTable {
 public:
  // The table of `reading`, made on first use (thread-safe).
  static const ReadingTable& Of(Reading reading);

  // The byte strings this reading reads as `c` (empty: none).
  [[nodiscard]] std::span<const ReadBytes> BytesOf(char16_t c) const {
    return {preimages_.data() + start_[c], preimages_.data() + start_[c + 1u]};
  }
  [[nodiscard]] bool Reads(char16_t c) const { return start_[c] != start_[c + 1u]; }
  // Whether this reading takes `lead` and `trail` as a character it has
  // (not as its default character, not as two characters).
  [[nodiscard]] bool ReadsPair(std::uint8_t lead, std::uint8_t trail) const {
    return lead_[lead] && assigned_[lead * 256u + trail];
  }
  // `bytes` as this reading reads them (a lead byte at the end: its
  // default character).
  [[nodiscard]] std::u16string Read(std::string_view bytes) const;

 private:
  explicit ReadingTable(Reading reading);

  Reading reading_;
  bool lead_[256] = {};
  char16_t single_[256] = {};
  std::vector<char16_t> pairs_;       // [lead * 256 + trail] for lead bytes, 0xFFFF: none
  std::vector<bool> assigned_;        // [lead * 256 + trail]: the pair is a character the page has
  std::vector<std::uint32_t> start_;  // [c] .. [c + 1]: c's byte strings in preimages_
  std::vector<ReadBytes> preimages_;
};

// Reads an original encoding a byte at a time, strictly: bytes that no
// program writing that encoding would write (CP932's 80, A0 and FD-FF, an
// unassigned pair) are faults.
class OriginalDecoder {
 public:
  static const OriginalDecoder& Of(Original original);

  // Up to three bytes of a character begun (and room for the fourth); for
  // the originals read once already, up to two bytes of the UTF-8 of a
  // character that reading made, before those.
  struct Pending {
    std::uint8_t size = 0;
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    std::uint8_t viaSize = 0;
    std::uint8_t via[3] = {0, 0, 0};
    // Nothing begun.
    [[nodiscard]] bool Empty() const { return size == 0 && viaSize == 0; }
    // 56 bits.
    [[nodiscard]] std::uint64_t Key() const {
      return size | bytes[0] << 8 | bytes[1] << 16 | static_cast<std::uint64_t>(bytes[2]) << 24 |
             static_cast<std::uint64_t>(viaSize) << 32 | static_cast<std::uint64_t>(via[0]) << 40 |
             static_cast<std::uint64_t>(via[1]) << 48;
    }
  };
  enum class Step : std::uint8_t { kMore, kChar, kFault };
  // Takes byte `b` after `pending`; on kChar `c` is the character ended
  // and `pending` is empty again.
  [[nodiscard]] Step Feed(Pending& pending, std::uint8_t b, char32_t& c) const;

 private:
  explicit OriginalDecoder(Original original);

  Original original_;
  bool via_ = false;      // an original read once already,
  Original inner_ = {};   // which was this
  bool lead_[256] = {};
  char16_t single_[256] = {};     // 0xFFFF: not a character alone
  std::vector<char16_t> pairs_;   // [lead * 256 + trail], 0xFFFF: none
};

// Text as the bytes of an original, for tests and for building garbled
// text: UTF-8, or the code page of Shift_JIS (932) or EUC-JP (51932).
// False when a character has no such bytes.
[[nodiscard]] bool EncodeOriginal(Original original, std::u16string_view text, std::string& out);

}  // namespace quornel::engine::repair
