/*
 * Builds lookup tables from Windows' own conversions: ReadingTable for the code pages that misread
 * text, OriginalDecoder for the encodings the text was written in. Each object is built once per
 * enum value and kept in a function-local static. ReadingTable's constructor asks
 * MultiByteToWideChar about every byte and every lead/trail pair, then inverts the answers into
 * preimages_, grouped by character, so BytesOf can list every byte string that read as a
 * character. OriginalDecoder::Feed decodes one byte at a time against a caller-held Pending.
 * EncodeOriginal goes the other way, turning text into an original's bytes.
 */
#include "engine/repair/readings.h"

#include <array>
#include <memory>

#include "platform/unicode_text.h"
#include "platform/utf8_rules.h"
#include "platform/winapi.h"

namespace quornel::engine::repair {
namespace {

namespace pf = quornel::platform;

// Marks "no single unit" in the single_ and pairs_ tables; U+FFFF is a Unicode noncharacter.
constexpr char16_t kNone = 0xFFFF;

// The code page of each reading. 1252 and 437 are single-byte; 932 and
// EUC-JP (Windows' 51932: JIS X 0208 through the 932 table) double-byte.
unsigned CodePageOf(Reading reading) {
  switch (reading) {
    case Reading::kCp932: return 932;
    case Reading::kCp1252: return 1252;
    case Reading::kCp437: return 437;
    case Reading::kEucJp: return 51932;
  }
  return 0;
}

// Relies on `lead` being zeroed already, and leaves it untouched when GetCPInfo fails, so such a
// page has no lead bytes. LeadByte holds inclusive ranges in pairs and ends at a zero byte; for
// 932 the ranges 81-9F and E0-FC mark those bytes.
void MarkLeads(unsigned codePage, bool (&lead)[256]) {
  pf::CPINFO info{};
  if (!pf::GetCPInfo(codePage, &info)) return;
  // i + 1 < MAX_LEADBYTES keeps the read of the range's upper bound inside the array.
  for (unsigned i = 0; i + 1 < pf::MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
    for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) lead[b] = true;
  }
}

// What MultiByteToWideChar makes of one to two bytes when that is one
// unit; kNone otherwise (or, with `strict`, when the bytes are invalid).
char16_t ReadUnit(unsigned codePage, const std::uint8_t* bytes, int size, bool strict) {
  // There is room for four units because the bytes may read as more than one unit, for example a
  // lead byte and its trail taken apart; only a result of exactly one unit counts, and a failed
  // call (0) also gives kNone.
  pf::WCHAR units[4] = {};
  const int n = pf::MultiByteToWideChar(codePage, strict ? pf::MB_ERR_INVALID_CHARS : 0,
                                        reinterpret_cast<const char*>(bytes), size, units, 4);
  return n == 1 ? static_cast<char16_t>(units[0]) : kNone;
}

}  // namespace

// The via originals report the name of their inner encoding.
const char* OriginalName(Original original) {
  switch (original) {
    case Original::kUtf8: return "UTF-8";
    case Original::kShiftJis: return "Shift_JIS";
    case Original::kEucJp: return "EUC-JP";
    case Original::kUtf8Via1252: return "UTF-8";
    case Original::kShiftJisVia1252: return "Shift_JIS";
  }
  return "";
}

const char* ReadingName(Reading reading) {
  switch (reading) {
    case Reading::kCp932: return "CP932";
    case Reading::kCp1252: return "Windows-1252";
    case Reading::kCp437: return "CP437";
    case Reading::kEucJp: return "EUC-JP";
  }
  return "";
}

// The array index is the enum value, so the order of the array must follow the enum's order. new
// is used because make_unique cannot reach the private constructor. A local static is initialised
// once, even when threads race.
const ReadingTable& ReadingTable::Of(Reading reading) {
  static const std::array<std::unique_ptr<const ReadingTable>, 4> tables = {
      std::unique_ptr<const ReadingTable>(new ReadingTable(Reading::kCp932)),
      std::unique_ptr<const ReadingTable>(new ReadingTable(Reading::kCp1252)),
      std::unique_ptr<const ReadingTable>(new ReadingTable(Reading::kCp437)),
      std::unique_ptr<const ReadingTable>(new ReadingTable(Reading::kEucJp))};
  return *tables[static_cast<std::size_t>(reading)];
}

ReadingTable::ReadingTable(Reading reading) : reading_(reading) {
  const unsigned codePage = CodePageOf(reading);
  MarkLeads(codePage, lead_);
  // Every byte string the code page reads, as (character, bytes), counted
  // first and then placed, so that each character's strings lie together.
  std::vector<std::pair<char16_t, ReadBytes>> read;
  for (unsigned b = 0; b < 256; ++b) {
    const std::uint8_t byte = static_cast<std::uint8_t>(b);
    // This is filled for lead bytes too: it is what the page makes of a lone lead byte, which Read
    // uses when one ends the text.
    single_[b] = ReadUnit(codePage, &byte, 1, false);
    if (!lead_[b]) {
      if (single_[b] != kNone) {
        // A second, strict read separates a byte mapped to a real character from one that got only
        // the default character.
        const bool assigned = ReadUnit(codePage, &byte, 1, true) != kNone;
        read.push_back({single_[b], ReadBytes{1, false, !assigned, {byte, 0}}});
      }
      continue;
    }
    // A lead byte stands alone only at the end of the text, so it is recorded as endOnly and
    // unassigned.
    if (single_[b] != kNone) read.push_back({single_[b], ReadBytes{1, true, true, {byte, 0}}});
  }
  if (reading == Reading::kCp1252) {
    // Latin-1's C1 controls, where 1252 has its own characters.
    for (unsigned b = 0x80; b < 0xA0; ++b) {
      // 0x80 reads as € in 1252 but as U+0080 in Latin-1, so U+0080 also gets byte 0x80 as a
      // preimage. A byte 1252 maps to its own value is skipped here because it was already
      // recorded above.
      if (single_[b] != b) {
        read.push_back({static_cast<char16_t>(b), ReadBytes{1, false, false, {static_cast<std::uint8_t>(b), 0}}});
      }
    }
  }
  // Rows for bytes that are not leads stay kNone and false.
  pairs_.assign(65536, kNone);
  assigned_.assign(65536, false);
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!lead_[lead]) continue;
    for (unsigned trail = 0; trail < 256; ++trail) {
      const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
      const char16_t c = ReadUnit(codePage, bytes, 2, false);
      pairs_[lead * 256 + trail] = c;
      if (c != kNone) {
        const bool assigned = ReadUnit(codePage, bytes, 2, true) != kNone;
        assigned_[lead * 256 + trail] = assigned;
        read.push_back({c, ReadBytes{2, false, !assigned, {bytes[0], bytes[1]}}});
      }
    }
  }
  // Counting sort. First start_[c + 1] counts c's strings, then prefix sums make
  // start_[c]..start_[c + 1] c's range. For example, 'A' with one string and ・ with three take
  // ranges of 1 and 3. The 65537th entry lets start_[c + 1] exist for c = 0xFFFF.
  start_.assign(65537, 0);
  for (const auto& [c, bytes] : read) ++start_[c + 1u];
  for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  preimages_.resize(read.size());
  // next is each character's write cursor. Placing the strings in the order of `read` puts a
  // character's single bytes before its pairs.
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for (const auto& [c, bytes] : read) preimages_[next[c]++] = bytes;
}

std::u16string ReadingTable::Read(std::string_view bytes) const {
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // A lead byte at the very end has no trail and falls through to single_.
    if (lead_[b] && i + 1 < bytes.size()) {
      const char16_t c = pairs_[b * 256u + static_cast<std::uint8_t>(bytes[++i])];
      // A pair the page cannot read becomes ・ (U+30FB).
      out.push_back(c == kNone ? u'\u30FB' : c);
    } else if (reading_ == Reading::kCp1252 || single_[b] != kNone) {
      // For 1252, a byte with no unit stands for itself, as Latin-1 would read it.
      out.push_back(single_[b] != kNone ? single_[b] : static_cast<char16_t>(b));
    } else {
      out.push_back(u'\u30FB');
    }
  }
  return out;
}

const OriginalDecoder& OriginalDecoder::Of(Original original) {
  static const std::array<std::unique_ptr<const OriginalDecoder>, 5> decoders = {
      std::unique_ptr<const OriginalDecoder>(new OriginalDecoder(Original::kUtf8)),
      std::unique_ptr<const OriginalDecoder>(new OriginalDecoder(Original::kShiftJis)),
      std::unique_ptr<const OriginalDecoder>(new OriginalDecoder(Original::kEucJp)),
      std::unique_ptr<const OriginalDecoder>(new OriginalDecoder(Original::kUtf8Via1252)),
      std::unique_ptr<const OriginalDecoder>(new OriginalDecoder(Original::kShiftJisVia1252))};
  return *decoders[static_cast<std::size_t>(original)];
}

// UTF-8 and the via decoders need no tables: the via decoders pass each rebuilt byte to inner_.
OriginalDecoder::OriginalDecoder(Original original) : original_(original) {
  via_ = original == Original::kUtf8Via1252 || original == Original::kShiftJisVia1252;
  inner_ = original == Original::kShiftJisVia1252 ? Original::kShiftJis : Original::kUtf8;
  if (original == Original::kUtf8 || via_) return;
  const unsigned codePage = original == Original::kShiftJis ? 932 : 51932;
  MarkLeads(codePage, lead_);
  for (unsigned b = 0; b < 256; ++b) {
    single_[b] = kNone;
    // Lead bytes keep kNone in single_ and only begin a pair.
    if (lead_[b]) continue;
    // Text in Shift_JIS holds ASCII and half-width katakana alone; 80, A0
    // and FD-FF, which 932 reads as U+0080 and private use, no Japanese
    // text has. EUC-JP holds ASCII alone.
    if (b < 0x80 || (original == Original::kShiftJis && b >= 0xA1 && b <= 0xDF)) {
      const std::uint8_t byte = static_cast<std::uint8_t>(b);
      // The read is strict, so an unassigned byte stays kNone and Feed reports a fault.
      single_[b] = ReadUnit(codePage, &byte, 1, true);
    }
  }
  pairs_.assign(65536, kNone);
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!lead_[lead]) continue;
    // Pairs whose trail is below 0x40 stay kNone, so Feed treats them as faults.
    for (unsigned trail = 0x40; trail < 256; ++trail) {
      const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
      pairs_[lead * 256 + trail] = ReadUnit(codePage, bytes, 2, true);
    }
  }
}

OriginalDecoder::Step OriginalDecoder::Feed(Pending& pending, std::uint8_t b, char32_t& c) const {
  if (via_) {
    // The UTF-8 of a character the first reading made, and the byte it
    // was made from, to the original.
    pending.via[pending.viaSize] = b;
    const auto sequence = pf::ReadUtf8Sequence(pending.via, pending.viaSize + 1u);
    // A character 1252 makes lies in the BMP, so the code waits for at most three UTF-8 bytes; a
    // sequence still cut at three bytes, or a value of U+10000 or above, is a fault.
    if (sequence.Cut() && pending.viaSize < 2) {
      ++pending.viaSize;
      return Step::kMore;
    }
    if (!sequence.WellFormed() || sequence.value >= 0x10000) return Step::kFault;
    pending.viaSize = 0;
    // Clearing the via bytes makes Key() equal for equal states.
    pending.via[0] = pending.via[1] = pending.via[2] = 0;
    // こ written in UTF-8 is E3 81 93; read as 1252 it became ã, U+0081 and “. The UTF-8 C3 A3 of ã
    // gives U+00E3, whose preimage is byte E3, and E3 goes on to the inner UTF-8 decoder.
    const auto made = ReadingTable::Of(Reading::kCp1252).BytesOf(static_cast<char16_t>(sequence.value));
    if (made.empty() || made[0].size != 1) return Step::kFault;
    // The inner decoder uses pending.size and pending.bytes, which the via bytes leave alone.
    return Of(inner_).Feed(pending, made[0].bytes[0], c);
  }
  if (original_ == Original::kUtf8) {
    pending.bytes[pending.size] = b;
    const auto sequence = pf::ReadUtf8Sequence(pending.bytes, pending.size + 1u);
    if (sequence.WellFormed()) {
      c = sequence.value;
      pending = {};
      return Step::kChar;
    }
    if (sequence.Cut()) {  // never with four bytes: no sequence is longer
      ++pending.size;
      return Step::kMore;
    }
    return Step::kFault;
  }
  // Only Shift_JIS and EUC-JP reach this point, and for them pending.size is 0 or 1.
  if (pending.size == 0) {
    if (lead_[b]) {
      pending.bytes[0] = b;
      pending.size = 1;
      return Step::kMore;
    }
    if (single_[b] == kNone) return Step::kFault;
    c = single_[b];
    return Step::kChar;
  }
  // pending.bytes[0] is always a lead byte here, because only a lead byte sets size to 1.
  const char16_t pair = pairs_[pending.bytes[0] * 256u + b];
  pending = {};
  if (pair == kNone) return Step::kFault;
  c = pair;
  return Step::kChar;
}

bool EncodeOriginal(Original original, std::u16string_view text, std::string& out) {
  // Empty text succeeds without appending. WideCharToMultiByte would return 0 for a length of 0,
  // which the check below treats as failure.
  if (text.empty()) return true;
  // The text is encoded as the inner original, those bytes are read as 1252, and that text is
  // written as UTF-8. For example, こ becomes E3 81 93, which reads as ã, U+0081 and “, which is
  // written as C3 A3 C2 81 E2 80 9C.
  if (original == Original::kUtf8Via1252 || original == Original::kShiftJisVia1252) {
    std::string bytes;
    if (!EncodeOriginal(original == Original::kUtf8Via1252 ? Original::kUtf8 : Original::kShiftJis, text, bytes)) {
      return false;
    }
    return EncodeOriginal(Original::kUtf8, ReadingTable::Of(Reading::kCp1252).Read(bytes), out);
  }
  if (original == Original::kUtf8) {
    bool whole = true;
    std::string bytes;
    // Any lone surrogate makes `whole` false. The bytes built so far are then dropped and `out` is
    // left as it was.
    pf::ForEachCodePoint(text, [&](char32_t c, bool lone) {
      whole = whole && !lone;
      pf::AppendUtf8(bytes, c);
    });
    if (whole) out += bytes;
    return whole;
  }
  // No best fit and no default character: the bytes must read back as
  // the text (51932 takes neither flags nor the used-default flag, so the
  // trip back decides).
  const unsigned codePage = original == Original::kShiftJis ? 932 : 51932;
  const int length = static_cast<int>(text.size());
  // The first call, with a null buffer, only sizes the output.
  const int size = pf::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (pf::WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), size, nullptr, nullptr) != size) {
    return false;
  }
  // This leaves room for one unit per byte.
  std::u16string back(bytes.size(), u'\0');
  const int units = pf::MultiByteToWideChar(codePage, 0, bytes.data(), size, back.data(), size);
  // `out` grows only after the bytes read back as exactly the text, so a failure leaves it as it
  // was.
  if (units != length || std::u16string_view(back.data(), static_cast<std::size_t>(units)) != text) return false;
  out += bytes;
  return true;
}

}  // namespace quornel::engine::repair
