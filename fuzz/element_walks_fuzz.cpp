// The index family, the string operations and the width walk against their
// literal references, on arbitrary bytes in every class of code page and on
// arbitrary UTF-16. Any difference aborts.
//
// Input: one byte choosing the code page (or UTF-16), two bytes of position
// and two of count (signed, so that out-of-range values come up), the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textunits/TextUnits.h"
#include "textunits/support/element_reference.h"

namespace {

constexpr std::uint32_t kCodePages[] = {932, 949, 1361, 1252, 65001, 936};

void Check(bool same, const char* what, std::int32_t index, std::int32_t count) {
  if (same) return;
  std::fprintf(stderr, "difference in %s at index %d, count %d\n", what, index, count);
  std::abort();
}

void Bytes(const ByteString& s, std::uint32_t cp, std::int32_t i, std::int32_t c) {
  Check(TuElementType(s, i, cp) == reference::ElementType(s, i, cp), "TuElementType", i, c);
  Check(TuCharToElementIndex(s, i, cp) == reference::CharToElementIndex(s, i, cp), "TuCharToElementIndex", i, c);
  Check(TuCharToElementIndexCount(s, i, c, cp) == reference::CharToElementIndexCount(s, i, c, cp),
        "TuCharToElementIndexCount", i, c);
  Check(TuCharLength(s, i, cp) == reference::CharLength(s, i, cp), "TuCharLength", i, c);
  Check(TuCharToElementLen(s, c, cp) == reference::CharToElementLen(s, c, cp), "TuCharToElementLen", i, c);
  Check(TuElementToCharIndex(s, i, cp) == reference::ElementToCharIndex(s, i, cp), "TuElementToCharIndex", i, c);
  Check(TuNextCharIndex(s, i, cp) == reference::NextCharIndex(s, i, cp), "TuNextCharIndex", i, c);
  Check(TuLength(s, cp) == reference::Length(s, cp), "TuLength", i, c);
  Check(TuCopy(s, i, c, cp) == reference::Copy(s, i, c, cp), "TuCopy", i, c);
  Check(TuRightStr(s, c, cp) == reference::RightStr(s, c, cp), "TuRightStr", i, c);
  ByteString fast = s, slow = s;
  TuDelete(fast, i, c, cp);
  reference::Delete(slow, i, c, cp);
  Check(fast == slow, "TuDelete", i, c);
  fast = s;
  slow = s;
  const ByteString source("\x82", 932);
  TuInsert(source, fast, i, cp);
  reference::Insert(source, slow, i, cp);
  Check(fast == slow, "TuInsert", i, c);
  Check(TuReverseString(s, cp) == reference::ReverseString(s, cp), "TuReverseString", i, c);
  if (!s.empty()) {
    const std::size_t from = static_cast<std::uint16_t>(c) % s.size();
    const ByteString sub(s.bytes().substr(from, 1 + (static_cast<std::uint16_t>(i) % 3)), 1252);
    Check(TuAnsiPosEx(sub, s, i, cp) == reference::AnsiPosEx(sub, s, i, cp), "TuAnsiPosEx", i, c);
  }
  const std::size_t at = s.empty() ? 0 : static_cast<std::uint16_t>(i) % s.size();
  Check(TuStrLen(s.data() + at, cp) == reference::StrLen(s.data() + at, cp), "TuStrLen", i, c);
}

void Units(const std::u16string& s, std::int32_t i, std::int32_t c) {
  Check(TuElementType(s, i) == reference::ElementType(s, i), "TuElementType/16", i, c);
  Check(TuCharToElementIndex(s, i) == reference::CharToElementIndex(s, i), "TuCharToElementIndex/16", i, c);
  Check(TuCharToElementIndexCount(s, i, c) == reference::CharToElementIndexCount(s, i, c),
        "TuCharToElementIndexCount/16", i, c);
  Check(TuCharToElementLen(s, c) == reference::CharToElementLen(s, c), "TuCharToElementLen/16", i, c);
  Check(TuElementToCharIndex(s, i) == reference::ElementToCharIndex(s, i), "TuElementToCharIndex/16", i, c);
  Check(TuNextCharIndex(s, i) == reference::NextCharIndex(s, i), "TuNextCharIndex/16", i, c);
  Check(TuLength(s) == reference::Length(s), "TuLength/16", i, c);
  Check(TuCopy(s, i, c) == reference::Copy(s, i, c), "TuCopy/16", i, c);
  Check(TuRightStr(s, c) == reference::RightStr(s, c), "TuRightStr/16", i, c);
  std::u16string fast = s, slow = s;
  TuDelete(fast, i, c);
  reference::Delete(slow, i, c);
  Check(fast == slow, "TuDelete/16", i, c);
  Check(TuReverseString(s) == reference::ReverseString(s), "TuReverseString/16", i, c);
  Check(TuAnsiPosEx(s.substr(0, 2), s, i) == reference::AnsiPosEx(s.substr(0, 2), s, i), "TuAnsiPosEx/16", i, c);
  for (const bool amb : {false, true}) {
    Check(TuStringWidth(s, amb) == reference::StringWidth(s, amb), "TuStringWidth", i, c);
    Check(TuIsFullWidth(s, i, amb) == reference::IsFullWidth(s, i, amb), "TuIsFullWidth/16", i, c);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5 || size > 4096) return 0;
  const std::uint8_t kind = data[0];
  std::int16_t i16, c16;
  std::memcpy(&i16, data + 1, 2);
  std::memcpy(&c16, data + 3, 2);
  const std::int32_t index = i16, count = c16;
  data += 5;
  size -= 5;
  constexpr std::size_t kClasses = sizeof kCodePages / sizeof kCodePages[0];
  if (kind % (kClasses + 1) < kClasses) {
    const std::uint32_t cp = kCodePages[kind % (kClasses + 1)];
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The code page as the tag (argument 0) or as the argument.
    Bytes(ByteString(bytes, static_cast<std::uint16_t>(cp)), (kind & 0x80) ? cp : 0, index, count);
  } else {
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    Units(units, index, count);
  }
  return 0;
}
