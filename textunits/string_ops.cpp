// String operations by characters, on the index family's walks: a range of
// characters becomes a range of elements in one walk, then a plain element
// copy, delete or insert does the rest.
#include "textunits/string_ops.h"

#include <cstring>
#include <string>
#include <string_view>

#include "textunits/defaults.h"
#include "textunits/element_index.h"
#include "textunits/element_index_core.h"

using namespace textunits::detail;

namespace {

// --- Plain element operations (1-based positions) -----------------------------

template <typename Str>
Str ElementCopy(const Str& s, std::int64_t i, std::int64_t count) {
  const auto n = static_cast<std::int64_t>(s.size());
  if (n == 0 || i > n || count < 0) return Str();
  if (i < 1) i = 1;
  const std::int64_t end = std::min(n, i - 1 + count);  // exclusive, 0-based
  if (end <= i - 1) return Str();
  return s.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(end - (i - 1)));
}

template <typename Str>
void ElementDelete(Str& s, std::int64_t i, std::int64_t count) {
  const auto n = static_cast<std::int64_t>(s.size());
  if (i < 1 || i > n || count <= 0) return;
  const std::int64_t end = std::min(n, i - 1 + count);
  s.erase(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(end - (i - 1)));
}

template <typename Str>
void ElementInsert(const Str& source, Str& s, std::int64_t i) {
  if (source.empty()) return;
  if (i < 1) i = 1;
  if (i > static_cast<std::int64_t>(s.size())) {
    s += source;
  } else {
    s.insert(static_cast<std::size_t>(i - 1), source);
  }
}

ByteString Tagged(std::string bytes, const ByteString& source) {
  ByteString result(std::string_view(), source.tag());
  result.bytes() = std::move(bytes);
  return result;
}

ByteString ByteCopy(const ByteString& s, const TElementIndexCount& r) {
  if (r.Index <= 0) return ByteString();
  return Tagged(ElementCopy(s.bytes(), r.Index, r.Count), s);
}

// --- Searches -----------------------------------------------------------------

// First occurrence of `sub` in `str`, from `from` on; npos when there is none.
template <typename Char>
std::size_t FirstOccurrence(std::basic_string_view<Char> str, std::basic_string_view<Char> sub,
                            std::size_t from) {
  if (sub.empty() || sub.size() > str.size()) return std::basic_string_view<Char>::npos;
  return str.find(sub, from);
}

}  // namespace

// --- Copy, left, mid, right -----------------------------------------------------

ByteString TuCopy(const ByteString& s, std::int32_t index, std::int32_t count,
                  std::uint32_t codePage) {
  return ByteCopy(s, TuCharToElementIndexCount(s, index, count, codePage));
}

UnicodeString TuCopy(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  const TElementIndexCount r = TuCharToElementIndexCount(s, index, count);
  if (r.Index <= 0) return UnicodeString();
  return ElementCopy(s, r.Index, r.Count);
}

ByteString TuLeftStr(const ByteString& s, std::int32_t count, std::uint32_t codePage) {
  return TuCopy(s, 1, count, codePage);
}
UnicodeString TuLeftStr(const UnicodeString& s, std::int32_t count) { return TuCopy(s, 1, count); }

ByteString TuMidStr(const ByteString& s, std::int32_t index, std::int32_t count,
                    std::uint32_t codePage) {
  return TuCopy(s, index, count, codePage);
}
UnicodeString TuMidStr(const UnicodeString& s, std::int32_t index, std::int32_t count) {
  return TuCopy(s, index, count);
}

ByteString TuRightStr(const ByteString& s, std::int32_t count, std::uint32_t codePage) {
  const std::int64_t from = std::int64_t{TuLength(s, codePage)} - count + 1;
  if (from <= 0) return s;
  return TuCopy(s, Narrow(from), count, codePage);
}

UnicodeString TuRightStr(const UnicodeString& s, std::int32_t count) {
  const std::int64_t from = std::int64_t{TuLength(s)} - count + 1;
  if (from <= 0) return s;
  return TuCopy(s, Narrow(from), count);
}

// --- Delete, insert -------------------------------------------------------------

void TuDelete(ByteString& s, std::int32_t index, std::int32_t count, std::uint32_t codePage) {
  const TElementIndexCount r = TuCharToElementIndexCount(s, index, count, codePage);
  if (r.Index > 0) ElementDelete(s.bytes(), r.Index, r.Count);
}

void TuDelete(UnicodeString& s, std::int32_t index, std::int32_t count) {
  const TElementIndexCount r = TuCharToElementIndexCount(s, index, count);
  if (r.Index > 0) ElementDelete(s, r.Index, r.Count);
}

void TuInsert(const ByteString& source, ByteString& s, std::int32_t index, std::uint32_t codePage) {
  const std::int32_t e = TuCharToElementIndex(s, index, codePage);
  if (s.empty()) {
    s = source;  // the result takes the inserted string's tag
    return;
  }
  ElementInsert(source.bytes(), s.bytes(), e <= 0 ? static_cast<std::int64_t>(s.size()) + 1 : e);
}

void TuInsert(const UnicodeString& source, UnicodeString& s, std::int32_t index) {
  const std::int32_t e = TuCharToElementIndex(s, index);
  ElementInsert(source, s, e <= 0 ? static_cast<std::int64_t>(s.size()) + 1 : e);
}

// --- Reverse --------------------------------------------------------------------

// The characters in reverse order, each whole. Character i's elements are
// what copying character i alone takes: from its first element to its last
// (a lead at the walk's end takes the element after it, if the string has
// one; a UTF-8 lead takes the bytes it announces, whatever they are), and
// for a UTF-8 0xFE or 0xFF byte nothing, unless it begins the last
// character, which then runs to the string's end.
ByteString TuReverseString(const ByteString& s, std::uint32_t codePage) {
  const ByteText t(s.data(), s.size(), ResolveCodePage(s, codePage));
  const std::size_t n = s.size();
  if (t.Single()) {
    const std::size_t z = ZeroTerminatedLength(s.data(), n);
    return Tagged(std::string(s.bytes().rbegin() + static_cast<std::ptrdiff_t>(n - z),
                              s.bytes().rend()),
                  s);
  }
  const auto piece = [&](std::size_t f, bool lastChar) -> std::pair<std::size_t, std::size_t> {
    const std::int64_t last = t.walk.LastOf(f);
    if (last < 0) return {f, lastChar ? n : f};
    return {f, std::min<std::size_t>(n, static_cast<std::size_t>(last) + 1)};
  };
  // Pass 1: the result's length; pass 2 fills it from the back.
  std::size_t total = 0;
  std::size_t lastStart = 0;
  bool any = false;
  CharScanner<char> scan1 = t.walk.Scanner();
  ScanBlock block;
  while (scan1.Next(block)) {
    for (std::uint64_t m = block.starts; m != 0; m &= m - 1) {
      const std::size_t f = block.base + static_cast<std::size_t>(std::countr_zero(m));
      if (any) {
        const auto [a, b] = piece(lastStart, false);
        total += b - a;
      }
      lastStart = f;
      any = true;
    }
  }
  if (!any) return Tagged(std::string(), s);
  const auto lastPiece = piece(lastStart, true);
  total += lastPiece.second - lastPiece.first;

  std::string out(total, '\0');
  std::size_t back = total;
  const char* p = s.data();
  CharScanner<char> scan2 = t.walk.Scanner();
  while (scan2.Next(block)) {
    for (std::uint64_t m = block.starts; m != 0; m &= m - 1) {
      const std::size_t f = block.base + static_cast<std::size_t>(std::countr_zero(m));
      const auto [a, b] = piece(f, f == lastStart);
      back -= b - a;
      std::memcpy(out.data() + back, p + a, b - a);
    }
  }
  return Tagged(std::move(out), s);
}

// Unit by unit over the whole string: a high surrogate waits for its low
// one, a low surrogate goes to the front with the unit before it, any other
// unit by itself. After the first zero unit every unit counts as single. A
// low surrogate in the first place has no unit before it and goes alone.
UnicodeString TuReverseString(const UnicodeString& s) {
  const std::size_t n = s.size();
  const std::size_t z = ZeroTerminatedLength(s.data(), n);
  std::size_t total = n - z;
  for (std::size_t i = 0; i < z; ++i) {
    const char16_t u = s[i];
    total += IsLeadSurrogate(u) ? 0 : IsTrailSurrogate(u) ? (i == 0 ? 1 : 2) : 1;
  }
  UnicodeString out(total, u'\0');
  std::size_t back = total;
  std::size_t i = 0;
  while (i < z) {
    // A run without surrogates goes over reversed in one go.
    std::size_t run = i;
    while (run < z && !IsSurrogate(s[run])) ++run;
    for (; i < run; ++i) out[--back] = s[i];
    if (i == z) break;
    const char16_t u = s[i];
    if (IsTrailSurrogate(u)) {
      back -= i == 0 ? 1 : 2;
      if (i == 0) {
        out[back] = u;
      } else {
        out[back] = s[i - 1];
        out[back + 1] = u;
      }
    }
    ++i;
  }
  for (i = z; i < n; ++i) out[--back] = s[i];
  return out;
}

// --- Search ---------------------------------------------------------------------

const char* TuAnsiStrPos(const char* str, const char* subStr, std::uint32_t codePage) {
  if (str == nullptr || subStr == nullptr) return nullptr;
  const std::string_view hay(str);
  const std::string_view needle(subStr);
  std::size_t at = FirstOccurrence(hay, needle, 0);
  // With 65001 named, the search is byte for byte.
  if (codePage == kUtf8CodePage || at == std::string_view::npos) {
    return at == std::string_view::npos ? nullptr : str + at;
  }
  const CodePageClass cls = ClassifyCodePage(codePage == 0 ? DefaultAnsiCodePage : codePage);
  if (cls.grouping == Grouping::kSingle) return str + at;
  // Element types are judged from str's first byte on; walking forward once
  // keeps the trail test of each candidate match constant-time.
  std::size_t walked = 0;
  bool trail = false;  // whether byte `walked` is a trail
  while (at != std::string_view::npos) {
    if (cls.grouping == Grouping::kUtf8) {
      const auto b = static_cast<std::uint8_t>(hay[at]);
      trail = b >= 0x80 && b < 0xC0;
    } else {
      for (; walked < at; ++walked)
        trail = !trail && cls.lead.Contains(static_cast<std::uint8_t>(hay[walked]));
    }
    if (!trail) return str + at;
    at = FirstOccurrence(hay, needle, at + 1);
  }
  return nullptr;
}

const char16_t* TuAnsiStrPos(const char16_t* str, const char16_t* subStr) {
  if (str == nullptr || subStr == nullptr) return nullptr;
  const std::u16string_view hay(str);
  const std::size_t at = FirstOccurrence(hay, std::u16string_view(subStr), 0);
  return at == std::u16string_view::npos ? nullptr : str + at;
}

std::int32_t TuAnsiPosEx(const ByteString& subStr, const ByteString& s, std::int32_t start,
                         std::uint32_t codePage) {
  if (start < 1 || static_cast<std::size_t>(start) > s.size()) return 0;
  codePage = ResolveCodePage(subStr, codePage);
  // Both strings are zero-terminated; each search stops at its first zero.
  const char* from = s.data() + (start - 1);
  const char* found = TuAnsiStrPos(from, subStr.data(), codePage);
  return found == nullptr ? 0 : Narrow(std::int64_t{start} + (found - from));
}

std::int32_t TuAnsiPosEx(const UnicodeString& subStr, const UnicodeString& s, std::int32_t start) {
  if (start < 1 || static_cast<std::size_t>(start) > s.size()) return 0;
  const char16_t* from = s.c_str() + (start - 1);
  const char16_t* found = TuAnsiStrPos(from, subStr.c_str());
  return found == nullptr ? 0 : Narrow(std::int64_t{start} + (found - from));
}

std::int32_t TuAnsiPos(const ByteString& subStr, const ByteString& s, std::uint32_t codePage) {
  return TuAnsiPosEx(subStr, s, 1, codePage);
}

std::int32_t TuAnsiPos(const UnicodeString& subStr, const UnicodeString& s) {
  return TuAnsiPosEx(subStr, s, 1);
}
