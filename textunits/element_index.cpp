// Character and element positions. Every routine is one walk over the
// string, a block of elements at a time (char_scan.h); none rescans.
//
// Positions are 32-bit as callers see them; sums such as Index + Count - 1
// are formed in 64 bits and the fields that hold them wrap to 32 bits, so an
// extreme argument gives a defined result instead of an overflow.
#include "textunits/element_index.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "textunits/defaults.h"
#include "textunits/element_index_core.h"

using namespace textunits::detail;



namespace {

// Code page 0 resolves to the string's own. ByteText cannot be copied because its walk points at
// its own class; the returned prvalue is built directly in the caller's object, so that pointer
// stays valid.
ByteText MakeText(const ByteString& s, std::uint32_t codePage) {
  return ByteText(s.data(), s.size(), ResolveCodePage(s, codePage));
}

}  // namespace

// --- Byte strings -------------------------------------------------------------

std::int32_t TuCharToElementIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const ByteText t = MakeText(s, codePage);
  if (s.empty()) return 0;
  // In a single-byte code page characters and elements coincide, so the index passes through as
  // given, with no range check.
  if (t.Single()) return index;
  return CharToElementIndex(t.walk, index);
}

TElementIndexCount TuCharToElementIndexCount(const ByteString& s, std::int32_t index,
                                             std::int32_t count, std::uint32_t codePage) {
  const ByteText t = MakeText(s, codePage);
  if (s.empty() || t.Single()) {
    // An empty string also takes this path, so nothing closes the range at a length. Example:
    // index 3, count 4 gives {3, 6, 4}; the 64-bit sum is wrapped back to 32 bits by Narrow.
    return {index, Narrow(std::int64_t{index} + count - 1), count};
  }
  return CharToElementIndexCount(t.walk, index, count);
}

std::int32_t TuCharLength(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const ByteText t = MakeText(s, codePage);
  if (s.empty() || t.Single()) return 1;
  const std::int32_t e = CharToElementIndex(t.walk, index);
  // 0 means no character has this number.
  if (e == 0) return 1;
  const auto b = static_cast<std::uint8_t>(s.data()[e - 1]);
  if (t.walk.grouping == Grouping::kUtf8) {
    // A byte from 0xC0 up gives the count it announces. ASCII, a stray continuation byte, or an
    // announcement of 0 all count as 1; for example, 0xE3 announces 3.
    const int k = b >= 0xC0 ? Utf8Announced(b) : 0;
    return k == 0 ? 1 : k;
  }
  // In a double-byte code page, a lead-set byte opens a two-byte character.
  return t.cls.lead.Contains(b) ? 2 : 1;
}

std::int32_t TuCharToElementLen(const ByteString& s, std::int32_t count, std::uint32_t codePage) {
  const ByteText t = MakeText(s, codePage);
  if (s.empty()) return 0;
  if (t.Single()) return count;
  return CharToElementLenWalked(t.walk, count);
}

std::int32_t TuElementToCharIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const ByteText t = MakeText(s, codePage);
  if (s.empty()) return 0;
  if (t.Single()) return index;
  return ElementToCharIndex(t.walk, index);
}

std::int32_t TuElementToCharLen(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const std::int32_t k = TuElementToCharIndex(s, index, codePage);
  // An element outside the string maps to character 0, so the whole character count is returned
  // instead.
  return k != 0 ? k : TuLength(s, codePage);
}

std::int32_t TuNextCharIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  // Finds the character holding the element, counts the elements of all characters up to it, and
  // steps one past. In UTF-8 "aé" (61 C3 A9), element 2 lies in character 2, which ends at 3,
  // giving 4. An out-of-range element gives character 0, 0 elements, and so 1.
  return Narrow(std::int64_t{TuCharToElementLen(s, TuElementToCharIndex(s, index, codePage), codePage)} + 1);
}

std::int32_t TuLength(const ByteString& s, std::uint32_t codePage) {
  const ByteText t = MakeText(s, codePage);
  // The count stops at the first zero byte, even when bytes follow it.
  const std::size_t z = ZeroTerminatedLength(s.data(), s.size());
  if (t.Single()) return Narrow(static_cast<std::int64_t>(z));
  return Narrow(CountChars(s.data(), z, t.walk.grouping, t.walk.lead));
}

std::int32_t TuStrLen(const char* p, std::uint32_t codePage) {
  if (p == nullptr) return 0;
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  // strlen already stops at the terminator, so the walk covers exactly the text.
  const ByteText t(p, std::strlen(p), codePage);
  if (t.Single()) return Narrow(static_cast<std::int64_t>(t.walk.size));
  return Narrow(CharsOf(t.walk));
}

std::int32_t TuStrCharLength(const char* p, std::uint32_t codePage) {
  if (p == nullptr || *p == 0) return 0;
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  // The first character's length, measured on a string tagged with the resolved code page.
  return TuCharLength(ByteString(p, static_cast<std::uint16_t>(codePage)), 1, codePage);
}

const char* TuStrNextChar(const char* p, std::uint32_t codePage) {
  if (p == nullptr) return nullptr;
  const std::int32_t length = TuStrCharLength(p, codePage);
  std::int32_t k = 0;
  while (k < length && p[k] != 0) ++k;
  return p + k;
}

// --- UTF-16 -------------------------------------------------------------------

std::int32_t TuCharToElementIndex(const UnicodeString& s, std::int32_t index) {
  if (s.empty()) return 0;
  return CharToElementIndex(Utf16Walk(s), index);
}

TElementIndexCount TuCharToElementIndexCount(const UnicodeString& s, std::int32_t index,
                                             std::int32_t count) {
  // The same arithmetic as the byte version, for an empty string.
  if (s.empty()) return {index, Narrow(std::int64_t{index} + count - 1), count};
  return CharToElementIndexCount(Utf16Walk(s), index, count);
}

std::int32_t TuCharLength(const UnicodeString& s, std::int32_t index) {
  if (index < 1 || static_cast<std::size_t>(index) > s.size()) return 1;
  // Only the unit itself is checked, so a high surrogate with no low one after it still counts 2.
  return IsLeadSurrogate(s[static_cast<std::size_t>(index) - 1]) ? 2 : 1;
}

std::int32_t TuCharToElementLen(const UnicodeString& s, std::int32_t count) {
  // The first element of character count + 1, minus one, is the last element of character count.
  // For "ab", count 1 gives 1. For count 2, character 3 does not exist, so its index is 0 and e
  // becomes -1; count then exceeds e, and the string's size, 2, is returned.
  const std::int64_t e = std::int64_t{TuCharToElementIndex(s, Narrow(std::int64_t{count} + 1))} - 1;
  return Narrow(count > e ? static_cast<std::int64_t>(s.size()) : e);
}

std::int32_t TuElementToCharIndex(const UnicodeString& s, std::int32_t index) {
  if (s.empty()) return 0;
  return ElementToCharIndex(Utf16Walk(s), index);
}

std::int32_t TuElementToCharLen(const UnicodeString& s, std::int32_t index) {
  const std::int32_t k = TuElementToCharIndex(s, index);
  return k != 0 ? k : TuLength(s);
}

std::int32_t TuNextCharIndex(const UnicodeString& s, std::int32_t index) {
  return Narrow(std::int64_t{TuCharToElementLen(s, TuElementToCharIndex(s, index))} + 1);
}

std::int32_t TuLength(const UnicodeString& s) {
  // Low surrogates are skipped, so a pair counts once and a lone surrogate of either kind counts
  // as one.
  return Narrow(Utf16StrLen(s.data(), s.size()));
}

std::int32_t TuStrLen(const char16_t* p) {
  if (p == nullptr) return 0;
  return Narrow(Utf16StrLen(p, std::char_traits<char16_t>::length(p)));
}

std::int32_t TuStrCharLength(const char16_t* p) {
  if (p == nullptr || *p == 0) return 0;
  return IsLeadSurrogate(*p) ? 2 : 1;
}

const char16_t* TuStrNextChar(const char16_t* p) {
  if (p == nullptr) return nullptr;
  const std::int32_t length = TuStrCharLength(p);
  std::int32_t k = 0;
  while (k < length && p[k] != 0) ++k;
  return p + k;
}
