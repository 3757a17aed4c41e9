// The element model, the index family, the string operations and the
// combining-sequence routines, on the UTF-16 corpus and on byte strings of
// every multi-byte code page; and the character properties over the first
// three planes.
#include <string>

#include "textunits/TextUnits.h"
#include "tools/differential/sections.h"

namespace differential {
namespace {

using Values = std::vector<std::int64_t>;

// Pair writes a lookup's Index, LastIndex and Count fields as "Index/LastIndex/Count", so one
// token records the whole range a count-taking routine returns.
std::string Pair(const TElementIndexCount& r) {
  return std::to_string(r.Index) + "/" + std::to_string(r.LastIndex) + "/" + std::to_string(r.Count);
}

// The routine applied at every position 0 .. last + 1 (0 and the ends are
// out of range on purpose), as one value list.
template <typename F>
std::string AtEach(std::int32_t last, F f) {
  Values values;
  // Calls f at positions 0 through last + 1: for last = 3 that is f(0), f(1), f(2), f(3), f(4),
  // five values, one below the first position and one past the end.
  for (std::int32_t i = 0; i <= last + 1; ++i) values.push_back(f(i));
  return Joined(values);
}

// Runs every UTF-16 routine on one corpus line, each result under the routine's name with the key
// "line=<name>"; the string, C-string and pointer-walking forms are recorded side by side, so a
// disagreement between overloads shows as well as one between builds.
void Utf16Routines(const CorpusLine& line, Records& out) {
  const UnicodeString& s = line.text;
  // n is the unit count, the bound for unit-indexed routines; chars and sequences bound the
  // character- and sequence-indexed ones below.
  const auto n = static_cast<std::int32_t>(s.size());
  const std::string key = "line=" + line.name;
  const std::int32_t chars = TuLength(s);
  const std::int32_t sequences = TuLengthC(s);
  // The C-string counts stop at the first zero unit, and corpus lines hold none, so they measure
  // the same text as the string forms.
  out.Put("TuLength", key, std::to_string(chars) + " C=" + std::to_string(sequences) +
                               " StrLen=" + std::to_string(TuStrLen(s.c_str())) +
                               " StrCharLength=" + std::to_string(TuStrCharLength(s.c_str())) +
                               " StrLenC=" + std::to_string(TuStrLenC(s.c_str())) +
                               " StrCCSLength=" + std::to_string(TuStrCCSLength(s.c_str())));
  // Widths with false and true as the second argument, comma-separated.
  out.Put("TuStringWidth", key, std::to_string(TuStringWidth(s, false)) + "," +
                                    std::to_string(TuStringWidth(s, true)));
  out.Put("TuElementType", key, AtEach(n, [&](std::int32_t i) { return TuElementType(s, i); }));
  // The C-string form takes an unsigned index, so each i is cast; i is never negative here.
  out.Put("TuStrElementType", key, AtEach(n, [&](std::int32_t i) {
            return TuStrElementType(s.c_str(), static_cast<std::uint32_t>(i));
          }));
  out.Put("TuElementToCharIndex", key, AtEach(n, [&](std::int32_t i) { return TuElementToCharIndex(s, i); }));
  out.Put("TuElementToCharLen", key, AtEach(n, [&](std::int32_t i) { return TuElementToCharLen(s, i); }));
  out.Put("TuNextCharIndex", key, AtEach(n, [&](std::int32_t i) { return TuNextCharIndex(s, i); }));
  out.Put("TuCharLength", key, AtEach(n, [&](std::int32_t i) { return TuCharLength(s, i); }));
  // Character-indexed routines walk 0 .. chars + 1 rather than n, since their index counts
  // characters, not units.
  out.Put("TuCharToElementIndex", key, AtEach(chars, [&](std::int32_t i) { return TuCharToElementIndex(s, i); }));
  out.Put("TuCharToElementLen", key, AtEach(chars, [&](std::int32_t i) { return TuCharToElementLen(s, i); }));
  std::string ranges;
  // A count of 2 asks for two characters from i; at i = chars part of that range lies past the
  // text and at chars + 1 all of it does.
  for (std::int32_t i = 0; i <= chars + 1; ++i) ranges += Pair(TuCharToElementIndexCount(s, i, 2)) + ",";
  out.Put("TuCharToElementIndexCount", key, ranges);
  out.Put("TuIsFullWidth", key, AtEach(chars, [&](std::int32_t i) {
            // Both answers in one digit: 1 for the call with false, 2 for the call with the
            // default, so 3 means both are true and 0 neither.
            return (TuIsFullWidth(s, i, false) ? 1 : 0) + (TuIsFullWidth(s, i) ? 2 : 0);
          }));
  out.Put("TuElementToCCSIndex", key, AtEach(n, [&](std::int32_t i) { return TuElementToCCSIndex(s, i); }));
  out.Put("TuElementToCCSLen", key, AtEach(n, [&](std::int32_t i) { return TuElementToCCSLen(s, i); }));
  out.Put("TuNextCCSIndex", key, AtEach(n, [&](std::int32_t i) { return TuNextCCSIndex(s, i); }));
  out.Put("TuCCSLength", key, AtEach(n, [&](std::int32_t i) { return TuCCSLength(s, i); }));
  out.Put("TuCCSToElementIndex", key, AtEach(sequences, [&](std::int32_t i) { return TuCCSToElementIndex(s, i); }));
  out.Put("TuCCSToElementLen", key, AtEach(sequences, [&](std::int32_t i) { return TuCCSToElementLen(s, i); }));
  ranges.clear();
  for (std::int32_t i = 0; i <= sequences + 1; ++i) ranges += Pair(TuCCSToElementIndexCount(s, i, 2)) + ",";
  out.Put("TuCCSToElementIndexCount", key, ranges);
  Values steps;
  // Records the unit offset of each position TuStrNextChar steps to; the loop ends only on
  // reaching the terminating zero unit.
  for (const char16_t* p = s.c_str(); *p != 0; p = TuStrNextChar(p)) steps.push_back(p - s.c_str());
  out.Put("TuStrNextChar", key, Joined(steps));
  steps.clear();
  for (const char16_t* p = s.c_str(); *p != 0; p = TuStrNextCCS(p)) steps.push_back(p - s.c_str());
  out.Put("TuStrNextCCS", key, Joined(steps));

  // The same fixed positions and counts are used on every line, so short lines reach the
  // out-of-range paths.
  out.Put("TuCopy", key, UnitsHex(TuCopy(s, 2, 3)) + " " + UnitsHex(TuLeftStr(s, 3)) + " " +
                             UnitsHex(TuRightStr(s, 3)) + " " + UnitsHex(TuMidStr(s, 4, 5)));
  out.Put("TuCopyC", key, UnitsHex(TuCopyC(s, 2, 3)) + " " + UnitsHex(TuLeftStrC(s, 3)) + " " +
                              UnitsHex(TuRightStrC(s, 3)) + " " + UnitsHex(TuMidStrC(s, 4, 5)));
  out.Put("TuReverseString", key, UnitsHex(TuReverseString(s)) + " C " + UnitsHex(TuReverseStringC(s)));
  // Edits work on copies so line.text stays unchanged; the delete runs first, so position 3 of the
  // insert counts in the shortened text.
  UnicodeString edited = s;
  TuDelete(edited, 2, 2);
  // A base character followed by a combining mark, so inserting per unit and inserting per
  // combining sequence can give different results.
  TuInsert(u"\u3042\u3099", edited, 3);
  UnicodeString editedC = s;
  TuDeleteC(editedC, 2, 2);
  TuInsertC(u"\u3042\u3099", editedC, 3);
  out.Put("TuDelete+TuInsert", key, UnitsHex(edited) + " C " + UnitsHex(editedC));
  // The needle is cut from the line itself, two units from position 5, so long lines have a hit to
  // find and short ones give a short or empty needle.
  const UnicodeString needle = TuCopy(s, 5, 2);
  const char16_t* found = TuAnsiStrPos(s.c_str(), needle.c_str());
  out.Put("TuAnsiPos", key, std::to_string(TuAnsiPos(needle, s)) + "," +
                                std::to_string(TuAnsiPosEx(needle, s, 3)) + "," +
                                std::to_string(found == nullptr ? -1 : found - s.c_str()));
  const ByteString shrunk = TuShrinkElement(s);
  // Both directions are recorded, so any loss on the way to bytes and back shows.
  out.Put("TuShrinkElement", key, BytesHex(shrunk.bytes()) + " " + UnitsHex(TuStretchElement(shrunk)));
  std::vector<std::int64_t> codePoints;
  for (const std::uint32_t c : UTF16ToUTF32(s)) codePoints.push_back(c);
  out.Put("UTF16ToUTF32", key, Joined(codePoints));
  const ByteString utf8 = UTF16ToUTF8(s);
  // The UTF-8 bytes and their decoding back, in one record.
  out.Put("UTF16ToUTF8", key, BytesHex(utf8.bytes()) + " back=" + UnitsHex(UTF8ToUTF16(utf8)));
}

// The byte-string counterpart of Utf16Routines for code page cp; the key carries the code page,
// the input's number from 1 and its bytes in hex, so each record names its input.
void ByteRoutines(std::uint32_t cp, std::size_t number, const std::string& bytes, Records& out) {
  // The code page is narrowed to 16 bits for the tag; every value in kElementCodePages fits.
  const ByteString s(bytes, static_cast<std::uint16_t>(cp));
  const auto n = static_cast<std::int32_t>(bytes.size());
  const std::string key = "cp=" + std::to_string(cp) + " bytes=" + std::to_string(number) + ":" + BytesHex(bytes);
  // chars bounds the character-indexed walks below, as in the UTF-16 case.
  const std::int32_t chars = TuLength(s, cp);
  out.Put("TuLength.bytes", key, std::to_string(chars) + " StrLen=" + std::to_string(TuStrLen(s.data(), cp)) +
                                     " StrCharLength=" + std::to_string(TuStrCharLength(s.data(), cp)));
  out.Put("TuElementType.bytes", key, AtEach(n, [&](std::int32_t i) { return TuElementType(s, i, cp); }));
  out.Put("TuStrElementType.bytes", key, AtEach(n, [&](std::int32_t i) {
            return TuStrElementType(s.data(), static_cast<std::uint32_t>(i), cp);
          }));
  out.Put("TuElementToCharIndex.bytes", key, AtEach(n, [&](std::int32_t i) { return TuElementToCharIndex(s, i, cp); }));
  out.Put("TuElementToCharLen.bytes", key, AtEach(n, [&](std::int32_t i) { return TuElementToCharLen(s, i, cp); }));
  out.Put("TuNextCharIndex.bytes", key, AtEach(n, [&](std::int32_t i) { return TuNextCharIndex(s, i, cp); }));
  out.Put("TuCharLength.bytes", key, AtEach(chars, [&](std::int32_t i) { return TuCharLength(s, i, cp); }));
  out.Put("TuCharToElementIndex.bytes", key, AtEach(chars, [&](std::int32_t i) { return TuCharToElementIndex(s, i, cp); }));
  out.Put("TuCharToElementLen.bytes", key, AtEach(chars, [&](std::int32_t i) { return TuCharToElementLen(s, i, cp); }));
  std::string ranges;
  for (std::int32_t i = 0; i <= chars + 1; ++i) ranges += Pair(TuCharToElementIndexCount(s, i, 2, cp)) + ",";
  out.Put("TuCharToElementIndexCount.bytes", key, ranges);
  out.Put("TuIsFullWidth.bytes", key, AtEach(chars, [&](std::int32_t i) {
            return (TuIsFullWidth(s, i, false, cp) ? 1 : 0) + (TuIsFullWidth(s, i, true, cp) ? 2 : 0);
          }));
  Values steps;
  // The walk stops at the first zero byte, so the one ByteCorpus string with a zero inside it is
  // walked only up to that byte.
  for (const char* p = s.data(); *p != 0; p = TuStrNextChar(p, cp)) steps.push_back(p - s.data());
  out.Put("TuStrNextChar.bytes", key, Joined(steps));
  out.Put("TuCopy.bytes", key, BytesHex(TuCopy(s, 2, 3, cp).bytes()) + " " + BytesHex(TuLeftStr(s, 3, cp).bytes()) +
                                   " " + BytesHex(TuRightStr(s, 3, cp).bytes()) + " " +
                                   BytesHex(TuMidStr(s, 4, 5, cp).bytes()));
  out.Put("TuReverseString.bytes", key, BytesHex(TuReverseString(s, cp).bytes()));
  ByteString edited = s;
  TuDelete(edited, 2, 2, cp);
  // The same two bytes are inserted in every code page, so how they group into characters depends
  // on cp.
  TuInsert(ByteString("\x82\xA0", static_cast<std::uint16_t>(cp)), edited, 3, cp);
  out.Put("TuDelete+TuInsert.bytes", key, BytesHex(edited.bytes()));
  const ByteString needle = TuCopy(s, 5, 2, cp);
  const char* found = TuAnsiStrPos(s.data(), needle.data(), cp);
  out.Put("TuAnsiPos.bytes", key, std::to_string(TuAnsiPos(needle, s, cp)) + "," +
                                      std::to_string(TuAnsiPosEx(needle, s, 3, cp)) + "," +
                                      std::to_string(found == nullptr ? -1 : found - s.data()));
}

// The code pages whose characters may take several bytes, and two that may not.
constexpr std::uint32_t kElementCodePages[] = {932, 936, 949, 950, 1361, 20932, 51932, 51949,
                                               65001, 1252, 437};

}  // namespace

// Runs the UTF-16 routines on every corpus line, then for each code page the byte routines and a
// 256-digit lead/trail/multi table, then the character properties table.
void RunElements(const std::vector<CorpusLine>& corpus, Records& out) {
  for (const CorpusLine& line : corpus) Utf16Routines(line, out);
  for (const std::uint32_t cp : kElementCodePages) {
    std::vector<std::string> inputs = ByteCorpus(cp);
    // Only for UTF-8 are the corpus lines added too, loosely encoded, so a lone surrogate reaches
    // the byte routines as an ill-formed three-byte sequence.
    if (cp == 65001) {
      for (const CorpusLine& line : corpus) inputs.push_back(EncodeUtf8Loosely(line.text));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) ByteRoutines(cp, i + 1, inputs[i], out);
    std::string bits;
    for (int b = 0; b < 0x100; ++b) {
      const auto byte = static_cast<UTF8Char>(b);
      // One digit per byte value: 1 lead, 2 trail, 4 multi, summed, so a byte that is lead and
      // multi but not trail gives 5.
      bits += std::to_string((TuIsLeadElement(byte, cp) ? 1 : 0) + (TuIsTrailElement(byte, cp) ? 2 : 0) +
                             (TuIsMultiElement(byte, cp) ? 4 : 0));
    }
    out.Put("TuIsLeadElement.bytes", "cp=" + std::to_string(cp), bits);
  }
  // Character properties, 256 code points to a line.
  for (std::uint32_t block = 0; block < 0x300; ++block) {
    std::vector<std::string> tokens;
    for (std::uint32_t low = 0; low < 0x100; ++low) {
      // For block 0x30 and low 0x42 this gives U+3042.
      const std::uint32_t c = block << 8 | low;
      // The three values are run together in one token, with no separator between them.
      tokens.push_back(std::to_string(TuEastAsianWidth(c)) + std::to_string(TuCombiningType(c)) +
                       std::to_string((TuIsFullWidth(c, false) ? 1 : 0) + (TuIsFullWidth(c) ? 2 : 0)));
    }
    out.PutBlock("TuEastAsianWidth+TuCombiningType+TuIsFullWidth", "block=" + Hex(block, 3), tokens);
  }
}

}  // namespace differential
