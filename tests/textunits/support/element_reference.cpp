/*
 * Computes character and element positions for byte and UTF-16 strings by building an explicit
 * list of characters and answering each query from that list. A byte string's code page, taken
 * from its tag when 0 is given, is classed as single-byte, lead-byte pairs or UTF-8. The matching
 * walk records each character's first and last element, 1-based, and stops at the first zero
 * element. The index routines read that list, and the string operations combine them with
 * element-level copy, delete and insert, keeping the tag of the string they work on. The searches
 * find plain matches and discard those that start on a trail, and the width routines go through
 * UTF-32 code points.
 */
#include "textunits/support/element_reference.h"

#include <cstring>
#include <string>
#include <vector>

#include "textunits/TextUnits.h"

namespace reference {
namespace {

using i64 = std::int64_t;

// Keeps the low 32 bits of a 64-bit result.
std::int32_t Wrap(i64 v) { return static_cast<std::int32_t>(v); }

enum class Kind { kSingle, kPairs, kUtf8 };

// lead is empty for UTF-8.
struct Classed {
  Kind kind;
  TLeadBytes lead;
};

// The class of a code page that is already resolved (never 0 unless
// DefaultAnsiCodePage is).
Classed Classify(std::uint32_t codePage) {
  // UTF-8 has no lead-byte table, and a table with no lead byte at all makes a single-byte page.
  if (codePage == 65001) return {Kind::kUtf8, {}};
  const TLeadBytes lead = TuGetLeadBytes(codePage);
  bool any = false;
  for (int b = 0; b < 256; ++b) any |= lead.Contains(static_cast<std::uint8_t>(b));
  return {any ? Kind::kPairs : Kind::kSingle, lead};
}

// 0 means the code page the string itself carries.
std::uint32_t Resolve(const ByteString& s, std::uint32_t codePage) {
  return codePage == 0 ? TuGetCodePage(s) : codePage;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Counts the leading one bits of a start byte: 0xC3 gives 2 and 0xE3 gives 3. 0xFE and 0xFF, with
// seven and eight leading ones, give 0.
int Announced(unsigned b) {
  for (int k = 2; k <= 6; ++k)
    if (((b >> (7 - k)) & 1) == 0) return k;
  return 0;
}

// One character of the walk, 1-based; `last` is 0 when it has none.
struct Char {
  i64 first;
  // For a lead at the end of the walk, last is one past the lead and may lie on a zero element or
  // beyond the string. In UTF-8 it may also reach past the end.
  i64 last;
};

// The walk over a sequence of elements, one element at a time. `lead`
// says whether an element is a lead of the pairs grouping.
template <typename Elem, typename IsLead>
std::vector<Char> WalkPairs(const Elem* p, std::size_t n, IsLead isLead) {
  std::vector<Char> chars;
  std::size_t i = 0;
  // A lead is recorded as two elements even when the end or a zero follows it, and the walk then
  // stops, so "\x61\x82" walks as {1,1},{2,3}.
  while (i < n && p[i] != 0) {
    if (isLead(p[i])) {
      chars.push_back({i64(i) + 1, i64(i) + 2});
      if (i + 1 >= n || p[i + 1] == 0) break;
      i += 2;
    } else {
      chars.push_back({i64(i) + 1, i64(i) + 1});
      i += 1;
    }
  }
  return chars;
}

std::vector<Char> WalkUtf8(const unsigned char* p, std::size_t n) {
  std::vector<Char> chars;
  for (std::size_t i = 0; i < n && p[i] != 0; ++i) {
    const unsigned b = p[i];
    // Continuation bytes never start a character, stray ones included.
    if (b >= 0x80 && b < 0xC0) continue;
    const i64 f = i64(i) + 1;
    if (b < 0x80) {
      chars.push_back({f, f});
    } else {
      const int k = Announced(b);
      // The span is what the start byte announces, not what follows. With E3 41 the first
      // character is {1,3}, covering the 41 and a byte past the end, while 41 is still its own
      // character {2,2}.
      chars.push_back({f, k == 0 ? 0 : f + k - 1});
    }
  }
  return chars;
}

// Single-byte pages go through the pair walk with an empty table, so each byte is a character.
std::vector<Char> WalkBytes(const ByteString& s, const Classed& c) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (c.kind == Kind::kUtf8) return WalkUtf8(p, s.size());
  return WalkPairs(p, s.size(), [&](unsigned char b) { return c.lead.Contains(b); });
}

std::vector<Char> WalkUnits(const UnicodeString& s) {
  return WalkPairs(s.data(), s.size(), [](char16_t u) { return IsHigh(u); });
}

// Elements of the walk: those before the first zero element.
template <typename Str>
i64 WalkEnd(const Str& s) {
  // Equals the size when there is no zero element.
  i64 z = 0;
  while (z < i64(s.size()) && s[std::size_t(z)] != 0) ++z;
  return z;
}

// Gives 0 for a character index outside 1 to the number of characters.
i64 IndexOf(const std::vector<Char>& chars, i64 index) {
  if (index < 1 || index > i64(chars.size())) return 0;
  return chars[std::size_t(index - 1)].first;
}

TElementIndexCount IndexCount(const std::vector<Char>& chars, i64 length, i64 index, i64 count) {
  i64 rIndex = 0, rLast = 0;
  const i64 e = index + count - 1;
  i64 n = 0;
  for (const Char& c : chars) {
    // Stops once the last character is found or count characters from index on have been seen. For
    // the 932 fixture "a, pair, b, c", index 2 count 2 sets rIndex 2 at the pair and rLast 4 at
    // character 3, giving {2,4,3}.
    if (rLast != 0 || n - index >= count) break;
    ++n;
    if (n == index) rIndex = c.first;
    if (n == e && c.last != 0) rLast = c.last;
  }
  // Running out of characters before e sends the range to the full length, past any zero element.
  // An index never reached leaves rIndex 0.
  if (rLast == 0 && n - index < count) rLast = length;
  return {Wrap(rIndex), Wrap(rLast), Wrap(rLast - rIndex + 1)};
}

// Which character holds element `index`: for pairs the lead and the element
// after it, for UTF-8 the start byte and the continuation bytes after it;
// nothing at or after the walk's end.
template <typename Str>
i64 Holding(const Str& s, const std::vector<Char>& chars, bool utf8, i64 index) {
  const i64 z = WalkEnd(s);
  if (index < 1 || index > z) return 0;
  // A UTF-8 character covers the continuation bytes actually present before the walk's end, not
  // its announced length; a pair covers its lead and the element after it.
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const i64 f = chars[k].first;
    i64 through = f;
    if (utf8) {
      while (through < z && (static_cast<unsigned char>(s[std::size_t(through)]) & 0xC0) == 0x80) ++through;
    } else if (chars[k].last == f + 1) {
      through = f + 1;
    }
    if (index >= f && index <= through) return i64(k) + 1;
  }
  return 0;
}

}  // namespace

// --- Element types ----------------------------------------------------------------

TElementType StrElementType(const char* p, std::uint32_t index, std::uint32_t codePage) {
  // index is 0-based here, unlike the string overloads, and anything at or past the first zero
  // byte is single.
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  if (p == nullptr || index >= std::strlen(p)) return etSingle;
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  // In UTF-8 each byte is judged alone: below 0x80 single, 0xC0 and above lead, 0x80..0xBF trail.
  if (codePage == 65001) return b[index] < 0x80 ? etSingle : b[index] >= 0xC0 ? etLead : etTrail;
  const TLeadBytes lead = TuGetLeadBytes(codePage);
  if (Classify(codePage).kind == Kind::kSingle) return etSingle;
  if (index == 0) return lead.Contains(b[0]) ? etLead : etSingle;
  // Each pair uses up one lead byte of a run, so an odd run of lead bytes just before index makes
  // it a trail. With two lead bytes before it, the run is 2 and the byte at index is judged on its
  // own.
  std::uint32_t run = 0;
  for (std::int64_t k = i64(index) - 1; k >= 0 && lead.Contains(b[k]); --k) ++run;
  if (run % 2 == 1) return etTrail;
  return lead.Contains(b[index]) ? etLead : etSingle;
}

TElementType ElementType(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  codePage = Resolve(s, codePage);
  // A 1-based position outside the string is single.
  if (index < 1 || index > i64(s.size())) return etSingle;
  return StrElementType(s.data(), std::uint32_t(index - 1), codePage);
}

TElementType ElementType(const UnicodeString& s, std::int32_t index) {
  // Past the first zero unit every unit is single, so surrogates there are never paired.
  if (index < 1 || index > WalkEnd(s)) return etSingle;
  const char16_t u = s[std::size_t(index - 1)];
  return IsHigh(u) ? etLead : IsLow(u) ? etTrail : etSingle;
}

// --- Index family -------------------------------------------------------------------

std::int32_t CharToElementIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  // The code page is classed before the empty test. A single-byte page maps the index unchanged,
  // even when it is out of range.
  const Classed c = Classify(Resolve(s, codePage));
  if (s.empty()) return 0;
  if (c.kind == Kind::kSingle) return index;
  return Wrap(IndexOf(WalkBytes(s, c), index));
}

std::int32_t CharToElementIndex(const UnicodeString& s, std::int32_t index) {
  if (s.empty()) return 0;
  return Wrap(IndexOf(WalkUnits(s), index));
}

TElementIndexCount CharToElementIndexCount(const ByteString& s, std::int32_t index,
                                           std::int32_t count, std::uint32_t codePage) {
  const Classed c = Classify(Resolve(s, codePage));
  // Without a walk the triple is plain arithmetic, with last cut to 32 bits.
  if (s.empty() || c.kind == Kind::kSingle) return {index, Wrap(i64(index) + count - 1), count};
  return IndexCount(WalkBytes(s, c), i64(s.size()), index, count);
}

TElementIndexCount CharToElementIndexCount(const UnicodeString& s, std::int32_t index,
                                           std::int32_t count) {
  if (s.empty()) return {index, Wrap(i64(index) + count - 1), count};
  return IndexCount(WalkUnits(s), i64(s.size()), index, count);
}

std::int32_t CharLength(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  codePage = Resolve(s, codePage);
  const Classed c = Classify(codePage);
  if (s.empty() || c.kind == Kind::kSingle) return 1;
  const std::int32_t e = CharToElementIndex(s, index, codePage);
  if (e == 0) return 1;
  // Looks at the first element of the character: a UTF-8 start byte gives its announced length, a
  // lead byte 2, and anything else 1, as does a character that is not found.
  const unsigned b = static_cast<unsigned char>(s.data()[e - 1]);
  if (c.kind == Kind::kUtf8) {
    if (b >= 0xC0 && Announced(b) != 0) return Announced(b);
    return 1;
  }
  return c.lead.Contains(static_cast<std::uint8_t>(b)) ? 2 : 1;
}

std::int32_t CharLength(const UnicodeString& s, std::int32_t index) {
  // Here index names an element, not a character, and a high surrogate there gives 2 even with no
  // low one after it.
  if (index >= 1 && index <= i64(s.size()) && IsHigh(s[std::size_t(index - 1)])) return 2;
  return 1;
}

std::int32_t CharToElementLen(const ByteString& s, std::int32_t count, std::uint32_t codePage) {
  const Classed c = Classify(Resolve(s, codePage));
  i64 l = 0;
  if (s.empty()) {
    l = 0;
  } else if (c.kind == Kind::kSingle) {
    l = count;
  } else {
    const std::vector<Char> chars = WalkBytes(s, c);
    if (count >= 1 && count <= i64(chars.size())) l = chars[std::size_t(count - 1)].last;
  }
  // A character past the walk leaves l at 0, and count > l then gives the full length. A count of
  // 0 gives 0.
  return Wrap(count > l ? i64(s.size()) : l);
}

std::int32_t CharToElementLen(const UnicodeString& s, std::int32_t count) {
  // The end of character count is one before the start of the next character; with no next
  // character, e is -1 and the full length results. For u"a\xD83D\xDE00z", count 2 finds character
  // 3 at element 4 and gives 3.
  const i64 e = i64(CharToElementIndex(s, Wrap(i64(count) + 1))) - 1;
  return Wrap(count > e ? i64(s.size()) : e);
}

std::int32_t ElementToCharIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const Classed c = Classify(Resolve(s, codePage));
  if (s.empty()) return 0;
  if (c.kind == Kind::kSingle) return index;
  return Wrap(Holding(s.bytes(), WalkBytes(s, c), c.kind == Kind::kUtf8, index));
}

std::int32_t ElementToCharIndex(const UnicodeString& s, std::int32_t index) {
  if (s.empty()) return 0;
  return Wrap(Holding(s, WalkUnits(s), false, index));
}

std::int32_t ElementToCharLen(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const std::int32_t k = ElementToCharIndex(s, index, codePage);
  // 0, for an element outside the walk, stands for the end, so the character count is returned.
  return k != 0 ? k : Length(s, codePage);
}

std::int32_t ElementToCharLen(const UnicodeString& s, std::int32_t index) {
  const std::int32_t k = ElementToCharIndex(s, index);
  return k != 0 ? k : Length(s);
}

std::int32_t NextCharIndex(const ByteString& s, std::int32_t index, std::uint32_t codePage) {
  // Returns the element just past the character that holds element index.
  return Wrap(i64(CharToElementLen(s, ElementToCharIndex(s, index, codePage), codePage)) + 1);
}

std::int32_t NextCharIndex(const UnicodeString& s, std::int32_t index) {
  return Wrap(i64(CharToElementLen(s, ElementToCharIndex(s, index))) + 1);
}

std::int32_t StrLen(const char* p, std::uint32_t codePage) {
  if (p == nullptr || *p == 0) return 0;
  if (codePage == 0) codePage = DefaultAnsiCodePage;
  const Classed c = Classify(codePage);
  const std::size_t n = std::strlen(p);
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  i64 count = 0;
  if (c.kind == Kind::kUtf8) {
    // Every byte that is not a continuation byte counts, whether or not its sequence is complete.
    for (std::size_t i = 0; i < n; ++i) count += b[i] < 0x80 || b[i] >= 0xC0;
  } else if (c.kind == Kind::kSingle) {
    count = i64(n);
  } else {
    // Lead-byte pages count the walk's characters up to the first zero byte.
    count = i64(WalkPairs(b, n, [&](unsigned char x) { return c.lead.Contains(x); }).size());
  }
  return Wrap(count);
}

std::int32_t StrLen(const char16_t* p) {
  if (p == nullptr) return 0;
  i64 count = 0;
  // Every unit but a low surrogate counts, so a pair counts once and a lone low surrogate not at
  // all.
  for (; *p != 0; ++p) count += !IsLow(*p);
  return Wrap(count);
}

std::int32_t Length(const ByteString& s, std::uint32_t codePage) {
  // Goes through the terminated data, so the count stops at the first zero element.
  return StrLen(s.data(), Resolve(s, codePage));
}

std::int32_t Length(const UnicodeString& s) { return StrLen(s.c_str()); }

// --- String operations, composed as described ---------------------------------------

namespace {

template <typename Str>
Str ElementCopy(const Str& s, i64 i, i64 count) {
  // A start past the end or a negative count gives nothing. A start below 1 is raised to 1, and
  // the copy stops at the end.
  if (s.empty() || i > i64(s.size()) || count < 0) return Str();
  if (i < 1) i = 1;
  Str out;
  for (i64 k = i; k <= i + count - 1 && k <= i64(s.size()); ++k) out.push_back(s[std::size_t(k - 1)]);
  return out;
}

template <typename Str>
void ElementDelete(Str& s, i64 i, i64 count) {
  if (i < 1 || i > i64(s.size()) || count <= 0) return;
  const i64 last = std::min(i + count - 1, i64(s.size()));
  s = s.substr(0, std::size_t(i - 1)) + s.substr(std::size_t(last));
}

template <typename Str>
void ElementInsert(const Str& source, Str& s, i64 i) {
  // An empty source changes nothing, and a start past the end appends.
  if (source.empty()) return;
  if (i < 1) i = 1;
  if (i > i64(s.size())) {
    s = s + source;
  } else {
    s = s.substr(0, std::size_t(i - 1)) + source + s.substr(std::size_t(i - 1));
  }
}

}  // namespace

ByteString Copy(const ByteString& s, std::int32_t index, std::int32_t count, std::uint32_t codePage) {
  const TElementIndexCount r = CharToElementIndexCount(s, index, count, codePage);
  if (r.Index <= 0) return ByteString();
  // The copy keeps the tag of the string it came from.
  return ByteString(ElementCopy(s.bytes(), r.Index, r.Count), s.tag());
}

UnicodeString Copy(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  const TElementIndexCount r = CharToElementIndexCount(s, index, count);
  if (r.Index <= 0) return UnicodeString();
  return ElementCopy(s, r.Index, r.Count);
}

ByteString RightStr(const ByteString& s, std::int32_t count, std::uint32_t codePage) {
  const i64 n = Length(s, codePage);
  // A count above the character count returns s whole, bytes past a zero element included.
  if (n - count + 1 <= 0) return s;
  return Copy(s, Wrap(n - count + 1), count, codePage);
}

UnicodeString RightStr(const UnicodeString& s, std::int32_t count) {
  const i64 n = Length(s);
  if (n - count + 1 <= 0) return s;
  return Copy(s, Wrap(n - count + 1), count);
}

void Delete(ByteString& s, std::int32_t index, std::int32_t count, std::uint32_t codePage) {
  const TElementIndexCount r = CharToElementIndexCount(s, index, count, codePage);
  if (r.Index > 0) ElementDelete(s.bytes(), r.Index, r.Count);
}

void Delete(UnicodeString& s, std::int32_t index, std::int32_t count) {
  const TElementIndexCount r = CharToElementIndexCount(s, index, count);
  if (r.Index > 0) ElementDelete(s, r.Index, r.Count);
}

void Insert(const ByteString& source, ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const std::int32_t e = CharToElementIndex(s, index, codePage);
  if (e <= 0) {
    // An empty target takes the source as it is, tag included; in a non-empty one, an index naming
    // no character appends.
    if (s.empty()) {
      s = source;
    } else {
      ElementInsert(source.bytes(), s.bytes(), i64(s.size()) + 1);
    }
    return;
  }
  ElementInsert(source.bytes(), s.bytes(), e);
}

void Insert(const UnicodeString& source, UnicodeString& s, std::int32_t index) {
  const std::int32_t e = CharToElementIndex(s, index);
  ElementInsert(source, s, e <= 0 ? i64(s.size()) + 1 : i64(e));
}

ByteString ReverseString(const ByteString& s, std::uint32_t codePage) {
  const std::int32_t n = Length(s, codePage);
  std::string built;
  // Characters are prepended one at a time. For "\x61\x82\x00\x62" the count is 2, and character 2
  // copies as the lead plus the zero after it, giving "\x82\x00\x61".
  for (std::int32_t i = 1; i <= n; ++i) built = Copy(s, i, 1, codePage).bytes() + built;
  return ByteString(built, s.tag());
}

UnicodeString ReverseString(const UnicodeString& s) {
  UnicodeString built;
  // Every element up to the full size is visited, past a zero too. A lead is skipped and left to
  // its trail, so a high surrogate with no low one after it disappears.
  for (i64 i = 1; i <= i64(s.size()); ++i) {
    const TElementType t = ElementType(s, std::int32_t(i));
    if (t == etLead) continue;
    // A trail takes the unit before it whatever that is, so in "a\xDC00z" the a appears twice.
    if (t == etTrail) {
      // A low surrogate in the first place has nothing before it: it goes alone.
      UnicodeString piece;
      if (i >= 2) piece.push_back(s[std::size_t(i - 2)]);
      piece.push_back(s[std::size_t(i - 1)]);
      built = piece + built;
    } else {
      built = UnicodeString(1, s[std::size_t(i - 1)]) + built;
    }
  }
  return built;
}

namespace {

template <typename C>
const C* First(const C* str, const C* sub) {
  // Null pointers and an empty pattern give no match; otherwise the search runs from the left.
  if (str == nullptr || sub == nullptr || *sub == 0) return nullptr;
  const std::size_t n = std::char_traits<C>::length(str);
  const std::size_t m = std::char_traits<C>::length(sub);
  if (m > n) return nullptr;
  for (std::size_t i = 0; i + m <= n; ++i)
    if (std::char_traits<C>::compare(str + i, sub, m) == 0) return str + i;
  return nullptr;
}

}  // namespace

const char* AnsiStrPos(const char* str, const char* subStr, std::uint32_t codePage) {
  // With 65001 named, matches are taken byte for byte. A code page of 0 goes on and is resolved
  // inside StrElementType.
  if (codePage == 65001) return First(str, subStr);
  if (str == nullptr || subStr == nullptr || *str == 0 || *subStr == 0) return nullptr;
  const char* p = First(str, subStr);
  while (p != nullptr) {
    // Element types are judged from the start of str, and a rejected match resumes one byte later,
    // so overlapping matches are tried.
    if (StrElementType(str, std::uint32_t(p - str), codePage) != etTrail) return p;
    p = First(p + 1, subStr);
  }
  return nullptr;
}

std::int32_t AnsiPosEx(const ByteString& subStr, const ByteString& s, std::int32_t start,
                       std::uint32_t codePage) {
  // A start outside the string, an empty searched string included, gives 0 before any code page is
  // looked at.
  if (start < 1 || start > i64(s.size())) return 0;
  // 0 takes the code page of the pattern, not of the string searched.
  if (codePage == 0) codePage = TuGetCodePage(subStr);
  const std::string str(s.data() + (start - 1));  // up to the first zero after Start
  const std::string sub(subStr.data());
  // Trail tests start from the byte at start, so a trail byte there is judged as a first byte. The
  // offset is then mapped back to a 1-based position in s.
  const char* p = AnsiStrPos(str.c_str(), sub.c_str(), codePage);
  return p == nullptr ? 0 : Wrap(i64(start) + (p - str.c_str()));
}

std::int32_t AnsiPosEx(const UnicodeString& subStr, const UnicodeString& s, std::int32_t start) {
  if (start < 1 || start > i64(s.size())) return 0;
  // There is no trail test here, so a low surrogate can match on its own.
  const std::u16string str(s.c_str() + (start - 1));
  const std::u16string sub(subStr.c_str());
  const char16_t* p = First(str.c_str(), sub.c_str());
  return p == nullptr ? 0 : Wrap(i64(start) + (p - str.c_str()));
}

// --- Width, composed as described ------------------------------------------------------

bool IsFullWidth(const UnicodeString& s, std::int32_t index, bool ambiguousIsFull) {
  const UCS4String codePoints = UTF16ToUTF32(s);
  // index counts code points, not counting the decoded terminator.
  const i64 m = codePoints.empty() ? 0 : i64(codePoints.size()) - 1;
  if (index < 1 || index > m) return false;
  return TuIsFullWidth(codePoints[std::size_t(index - 1)], ambiguousIsFull);
}

std::int32_t StringWidth(const UnicodeString& s, bool ambiguousIsFull) {
  const std::int32_t n = Length(s);
  i64 width = 0;
  // Runs over Length, which counts units other than low surrogates up to the first zero, and asks
  // IsFullWidth by code point position. Each position adds 2 when full width and 1 otherwise.
  for (std::int32_t i = 1; i <= n; ++i) width += IsFullWidth(s, i, ambiguousIsFull) ? 2 : 1;
  return Wrap(width);
}

}  // namespace reference
