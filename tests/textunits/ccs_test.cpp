#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "textunits/TextUnits.h"
#include "textunits/ccs_screen.h"
#include "textunits/ccs_walk.h"
#include "textunits/support/ccs_reference.h"
#include "textunits/support/ccs_text.h"
#include "textunits/support/random_text.h"
#include "textunits/support/screens.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// a, combining acute, b: 3 units, 2 sequences.
const std::u16string T = u"a\u0301b";
// Begins with a combining acute: a leading run, then one sequence.
const std::u16string V = u"\u0301a";

std::string Hex(const std::u16string& s) {
  std::ostringstream out;
  out << std::hex << std::uppercase << '[';
  for (std::size_t i = 0; i < s.size(); ++i) out << (i ? " " : "") << static_cast<unsigned>(s[i]);
  out << ']';
  return out.str();
}

std::string Show(const TElementIndexCount& r) {
  std::ostringstream out;
  out << '(' << r.Index << ", " << r.LastIndex << ", " << r.Count << ')';
  return out.str();
}

std::u16string WithZero(const char16_t* before, const char16_t* after) {
  std::u16string s = before;
  s.push_back(u'\0');
  return s + after;
}

// --- Counting and classing -------------------------------------------------------

TEST(CCSLengthC, CountsBaseCodePointsOnly) {
  const struct {
    std::u16string text;
    std::int32_t expected;
    const char* why;
  } cases[] = {
      {T, 2, "the accent joins the a"},
      {u"\u306F\u309A", 1, "semi-voiced mark joins the kana"},
      {V, 1, "the leading accent is no sequence"},
      {u"\u0301", 0, "only a leading run"},
      {u"", 0, "empty"},
      {u"\xD800", 0, "an unpaired surrogate is no code point"},
      {u"a\u200Db", 3, "ZWJ begins a sequence of its own"},
      {u"\u0C95\u0CBF", 2, "a Kannada vowel sign the table calls base begins one"},
      {u"\uFF76\uFF9E", 2, "the halfwidth voiced mark is a base character"},
      {u"\u304B\u3099", 1, "the combining voiced mark joins"},
      {u"\u2764\uFE0F", 1, "a variation selector joins"},
      {u"\u845B\U000E0100", 1, "an ideographic variation selector, as a pair, joins"},
      {u"\U0001F600\u0301b", 2, "a pair is one code point"},
      {WithZero(u"a", u"b"), 3, "U+0000 is a base code point, counted past the zero"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TuLengthC(c.text), c.expected) << c.why;
    EXPECT_EQ(TuStrLenC(c.text.c_str()), TuLengthC(c.text.substr(0, c.text.find(u'\0')))) << c.why;
  }
  EXPECT_EQ(TuStrLenC(nullptr), 0);
}

// --- Lookups ------------------------------------------------------------------

TEST(CCSToElementIndexCount, Cases) {
  const struct {
    std::u16string text;
    std::int32_t index, count;
    TElementIndexCount expected;
    const char* why;
  } cases[] = {
      {u"ab", 1, 5, {1, 2, 2}, "a range past the end closes at the text's end"},
      {u"", 3, 2, {3, 4, 2}, "the empty text gives the arguments back"},
      {T, 2, 0, {3, 0, -2}, "a count of 0 finds the start and no end"},
      {T, 0, 1, {0, 0, 1}, "no leading run: position 0 is nothing"},
      {V, 0, 1, {1, 1, 1}, "the leading run as position 0"},
      {T, 1, 1, {1, 2, 2}, "the accent is inside sequence 1"},
      {T, 1, 2, {1, 3, 3}, "both sequences"},
      {T, 3, 1, {0, 3, 4}, "a start past N gives Index 0"},
      {T, -1, 2, {0, 0, 1}, "a negative start finds nothing"},
      {T, 2, kMax, {3, 3, 1}, "a count meant as 'to the end' does not wrap"},
      {T, kMax, kMax, {0, 3, 4}, "the largest position and count"},
      {u"", kMax, 2, {kMax, kMin, 2}, "the empty text: the last position wraps as a field"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(TuCCSToElementIndexCount(c.text, c.index, c.count)), Show(c.expected))
        << Hex(c.text) << " (" << c.index << ", " << c.count << "): " << c.why;
}

using Lookup = std::int32_t (*)(const UnicodeString&, std::int32_t);

TEST(CCSLookups, Cases) {
  const struct {
    const char* name;
    Lookup routine;
    std::u16string text;
    std::int32_t argument;
    std::int32_t expected;
    const char* why;
  } cases[] = {
      {"CCSToElementIndex", TuCCSToElementIndex, V, 0, 1, "position 0 reaches the leading run"},
      {"CCSToElementIndex", TuCCSToElementIndex, V, 1, 2, "the a after the run"},
      {"CCSToElementIndex", TuCCSToElementIndex, T, 0, 0, "no leading run"},
      {"CCSToElementIndex", TuCCSToElementIndex, T, 3, 0, "past N"},
      {"CCSToElementIndex", TuCCSToElementIndex, u"\U0001F600\u0301b", 2, 4,
       "a pair and its accent come before b"},
      {"CCSToElementIndex", TuCCSToElementIndex, u"", 1, 0, "empty"},

      {"CCSToElementLen", TuCCSToElementLen, T, 1, 2, "last element of sequence 1"},
      {"CCSToElementLen", TuCCSToElementLen, T, 2, 3, "the last sequence ends the text"},
      {"CCSToElementLen", TuCCSToElementLen, T, 7, 3, "past N: the text's length"},
      {"CCSToElementLen", TuCCSToElementLen, T, 0, 0, "just before the first base"},
      {"CCSToElementLen", TuCCSToElementLen, T, -1, -1, "no leading run"},
      {"CCSToElementLen", TuCCSToElementLen, V, -1, 0, "a leading run moves -1 to 0"},
      {"CCSToElementLen", TuCCSToElementLen, u"\u0301", 0, 1, "no base at all: the length"},
      {"CCSToElementLen", TuCCSToElementLen, T, kMax, 3, "position + 1 does not wrap"},

      {"ElementToCCSIndex", TuElementToCCSIndex, V, 1, 0, "the leading run is no sequence"},
      {"ElementToCCSIndex", TuElementToCCSIndex, T, 2, 1, "the accent belongs to sequence 1"},
      {"ElementToCCSIndex", TuElementToCCSIndex, T, 4, 0, "past the end"},
      {"ElementToCCSIndex", TuElementToCCSIndex, u"\U0001F600b", 2, 1, "the second half of a pair"},

      {"ElementToCCSLen", TuElementToCCSLen, T, 9, 2, "outside: the number of sequences"},
      {"ElementToCCSLen", TuElementToCCSLen, V, 1, 1, "in the leading run: N as well"},
      {"ElementToCCSLen", TuElementToCCSLen, T, 3, 2, "inside: that sequence"},

      {"NextCCSIndex", TuNextCCSIndex, T, 2, 3, "from the accent to b"},
      {"NextCCSIndex", TuNextCCSIndex, T, 3, 4, "after the last: one past the end"},
      {"NextCCSIndex", TuNextCCSIndex, T, 9, 1, "outside: the first sequence"},
      {"NextCCSIndex", TuNextCCSIndex, u"\u0301", 1, 2, "no base: one past the end"},
      {"NextCCSIndex", TuNextCCSIndex, V, 1, 2, "from the leading run to the first base"},
      {"NextCCSIndex", TuNextCCSIndex, u"", 1, 1, "empty"},

      {"CCSLength", TuCCSLength, u"\U0001F600\u0301b", 1, 3, "a pair and its accent"},
      {"CCSLength", TuCCSLength, V, 0, 1, "the leading run"},
      {"CCSLength", TuCCSLength, T, 3, 1, "past N"},
      {"CCSLength", TuCCSLength, u"", 0, 1, "empty, position 0"},
      {"CCSLength", TuCCSLength, u"", 5, 1, "empty, any position"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.routine(c.text, c.argument), c.expected)
        << c.name << ' ' << Hex(c.text) << ' ' << c.argument << ": " << c.why;
}

// --- String operations --------------------------------------------------------

TEST(CCSStringOps, Cases) {
  using Op = std::function<std::u16string()>;
  const struct {
    const char* name;
    Op op;
    std::u16string expected;
    const char* why;
  } cases[] = {
      {"CopyC(T, 1, 1)", [] { return TuCopyC(T, 1, 1); }, u"a\u0301", "letter and accent"},
      {"CopyC(T, 2, 1)", [] { return TuCopyC(T, 2, 1); }, u"b", ""},
      {"CopyC(T, 2, 5)", [] { return TuCopyC(T, 2, 5); }, u"b", "stops at the end"},
      {"CopyC(T, 3, 1)", [] { return TuCopyC(T, 3, 1); }, u"", "past N"},
      {"CopyC(T, 0, 1)", [] { return TuCopyC(T, 0, 1); }, u"", "no leading run"},
      {"CopyC(T, -1, 2)", [] { return TuCopyC(T, -1, 2); }, u"", "negative"},
      {"CopyC(T, 1, 0)", [] { return TuCopyC(T, 1, 0); }, u"", "count 0"},
      {"CopyC(V, 0, 1)", [] { return TuCopyC(V, 0, 1); }, u"\u0301", "the leading run alone"},
      {"CopyC(V, 0, 2)", [] { return TuCopyC(V, 0, 2); }, V, "leading run and sequence 1"},
      {"CopyC(T, 1, max)", [] { return TuCopyC(T, 1, kMax); }, T, "to the end"},
      {"LeftStrC(V, 1)", [] { return TuLeftStrC(V, 1); }, u"a", "the leading run is left out"},
      {"LeftStrC(T, 9)", [] { return TuLeftStrC(T, 9); }, T, ""},
      {"MidStrC(T, 2, 1)", [] { return TuMidStrC(T, 2, 1); }, u"b", ""},
      {"RightStrC(T, 1)", [] { return TuRightStrC(T, 1); }, u"b", ""},
      {"RightStrC(T, 2)", [] { return TuRightStrC(T, 2); }, T, ""},
      {"RightStrC(T, 0)", [] { return TuRightStrC(T, 0); }, u"", ""},
      {"RightStrC(T, min)", [] { return TuRightStrC(T, kMin); }, u"",
       "N - count + 1 overflows 32 bits"},
      {"RightStrC(V, 2)", [] { return TuRightStrC(V, 2); }, V,
       "more than N: all, leading run kept"},
      {"RightStrC(V, 1)", [] { return TuRightStrC(V, 1); }, u"a", ""},
      {"ReverseStringC(T c)", [] { return TuReverseStringC(T + u"c"); }, u"cba\u0301",
       "the accent stays after its letter"},
      {"ReverseStringC(V)", [] { return TuReverseStringC(V); }, u"a", "the leading run is dropped"},
      {"ReverseStringC(empty)", [] { return TuReverseStringC(u""); }, u"", ""},
      {"ReverseStringC(pair)", [] { return TuReverseStringC(u"\U00020B9F\u3099x"); },
       u"x\U00020B9F\u3099", "a pair with its mark stays whole"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.op()), Hex(c.expected)) << c.name << ": " << c.why;
}

TEST(CCSStringOps, DeleteAndInsertChangeInPlace) {
  const struct {
    const char* name;
    std::function<void(std::u16string&)> op;
    std::u16string before, after;
  } cases[] = {
      {"DeleteC(1, 1)", [](auto& s) { TuDeleteC(s, 1, 1); }, T, u"b"},
      {"DeleteC(3, 1)", [](auto& s) { TuDeleteC(s, 3, 1); }, T, T},
      {"DeleteC(2, 9)", [](auto& s) { TuDeleteC(s, 2, 9); }, T, u"a\u0301"},
      {"DeleteC(1, 0)", [](auto& s) { TuDeleteC(s, 1, 0); }, T, T},
      {"DeleteC(V, 0, 1)", [](auto& s) { TuDeleteC(s, 0, 1); }, V, u"a"},
      {"DeleteC(empty, 1, 1)", [](auto& s) { TuDeleteC(s, 1, 1); }, u"", u""},
      {"InsertC(x, 3)", [](auto& s) { TuInsertC(u"x", s, 3); }, T, T + u"x"},
      {"InsertC(x, 2)", [](auto& s) { TuInsertC(u"x", s, 2); }, T, u"a\u0301xb"},
      {"InsertC(x, 0)", [](auto& s) { TuInsertC(u"x", s, 0); }, T, T + u"x"},
      {"InsertC(x, -4)", [](auto& s) { TuInsertC(u"x", s, -4); }, T, T + u"x"},
      {"InsertC(x, 1) into V", [](auto& s) { TuInsertC(u"x", s, 1); }, V, u"\u0301xa"},
      {"InsertC(x, 0) into V", [](auto& s) { TuInsertC(u"x", s, 0); }, V, u"x\u0301a"},
      {"InsertC(s into itself)", [](auto& s) { TuInsertC(s, s, 2); }, T, u"a\u0301a\u0301bb"},
      {"InsertC(x, 1) into empty", [](auto& s) { TuInsertC(u"x", s, 1); }, u"", u"x"},
  };
  for (const auto& c : cases) {
    std::u16string s = c.before;
    c.op(s);
    EXPECT_EQ(Hex(s), Hex(c.after)) << c.name;
  }
}

// --- Zero-terminated text ------------------------------------------------------

TEST(CCSPointers, FirstSequenceAndNext) {
  const std::u16string t = T;
  EXPECT_EQ(TuStrCCSLength(t.c_str()), 2);
  EXPECT_EQ(TuStrNextCCS(t.c_str()), t.c_str() + 2) << "points at the b";
  EXPECT_EQ(TuStrNextCCS(t.c_str() + 2), t.c_str() + 3) << "then at the terminator";
  EXPECT_EQ(TuStrNextCCS(t.c_str() + 3), t.c_str() + 4) << "past the terminator: the caller stops";
  EXPECT_EQ(TuStrCCSLength(u""), 1);
  EXPECT_EQ(TuStrLenC(u""), 0);
  EXPECT_EQ(TuStrCCSLength(nullptr), 1);
  EXPECT_EQ(TuStrNextCCS(nullptr), nullptr) << "a null pointer is not advanced";
  // From a leading run the step is the length of the first sequence, which
  // lands inside that sequence when it is longer than the run.
  const std::u16string lead = u"\u0301a\u0301\u0301";
  EXPECT_EQ(TuStrNextCCS(lead.c_str()), lead.c_str() + 3);
  // The text ends at the first zero unit: what follows is never read.
  const std::u16string cut = WithZero(u"a\u0301", u"\u0301\u0301");
  EXPECT_EQ(TuStrCCSLength(cut.c_str()), 2);
  EXPECT_EQ(TuStrLenC(cut.c_str()), 1);
}

// --- Text the two counts see differently ----------------------------------------

// Code point k is placed through character k, so where unpaired surrogates or
// U+0000 make the two counts differ, the sequences are cut where the
// character count says, not where the code points stand.
TEST(CCSIllFormed, CodePointKIsPlacedAtCharacterK) {
  const std::u16string lead = u"\xD800", trail = u"\xDC00";
  const std::u16string loneTrail = trail + u"a\u0301b";
  const std::u16string leadTakesA = lead + u"ab\u0301";
  const std::u16string zero = WithZero(u"a", u"b\u0301");
  const std::u16string leadBeforeZero = WithZero(u"a\xD800", u"\u0301");
  const struct {
    std::u16string text;
    std::int32_t n;
    std::u16string first, second, reversed;
    const char* why;
  } cases[] = {
      {loneTrail, 2, trail + u"a", u"\u0301", u"\u0301" + trail + u"a",
       "the lone trail is character 1 but no code point: everything shifts one unit back, "
       "and b falls off the end of the last sequence's range"},
      {leadTakesA, 2, lead + u"a", u"b\u0301", u"b\u0301" + lead + u"a",
       "the lead takes a as its second element: one character, one code point"},
      {zero, 3, zero, u"", zero,
       "the character walk ends at U+0000: sequence 1 runs to the text's end, later ones have "
       "no character"},
      {leadBeforeZero, 2, u"a", WithZero(u"\xD800", u"\u0301"), WithZero(u"\xD800", u"\u0301a"),
       "a lead before the zero is character 2, where the U+0000 sequence is placed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TuLengthC(c.text), c.n) << c.why;
    EXPECT_EQ(Hex(TuCopyC(c.text, 1, 1)), Hex(c.first)) << c.why;
    EXPECT_EQ(Hex(TuCopyC(c.text, 2, 1)), Hex(c.second)) << c.why;
    EXPECT_EQ(Hex(TuReverseStringC(c.text)), Hex(c.reversed)) << c.why;
  }
  EXPECT_EQ(TuElementToCCSIndex(loneTrail, 4), 0) << "b is character 4, past the 3 code points";
  EXPECT_EQ(TuElementToCCSLen(loneTrail, 4), 2);
  EXPECT_EQ(TuElementToCCSIndex(leadTakesA, 2), 1) << "a is the second element of character 1";
  EXPECT_EQ(TuElementToCCSIndex(zero, 3), 0) << "after the zero no character holds b";
  EXPECT_EQ(TuNextCCSIndex(zero, 1), 5) << "sequence 2 (U+0000) has no character";
  EXPECT_EQ(TuCCSLength(u"\xD800", 1), 1);
  EXPECT_EQ(TuNextCCSIndex(u"\xD800", 1), 2) << "a character but no code point";
}

// --- The fast walks against the plain compositions ---------------------------------

// Collects mismatches and reports the first few, so that one fault does not
// print a million lines.
class Mismatches {
 public:
  template <class A, class B>
  void Check(const A& fast, const B& slow, const std::u16string& text, const std::string& call) {
    if (fast == slow) return;
    if (++count_ <= 10) {
      std::ostringstream out;
      out << Hex(text) << ' ' << call << '\n';
      lines_ += out.str();
    }
  }
  ~Mismatches() { EXPECT_EQ(count_, 0) << lines_; }
  [[nodiscard]] long comparisons() const { return comparisons_; }
  void Count(long n) { comparisons_ += n; }

 private:
  long count_ = 0;
  long comparisons_ = 0;
  std::string lines_;
};

std::string Call(const char* name, std::int64_t a) {
  return std::string(name) + '(' + std::to_string(a) + ')';
}
std::string Call(const char* name, std::int64_t a, std::int64_t b) {
  return std::string(name) + '(' + std::to_string(a) + ", " + std::to_string(b) + ')';
}

// Positions -3 .. E + 3 and the extremes; counts -2 .. E + 3 and the extremes.
std::vector<std::int32_t> Around(std::int32_t from, std::int32_t to) {
  std::vector<std::int32_t> values = {kMin, kMax};
  for (std::int32_t v = from; v <= to; ++v) values.push_back(v);
  return values;
}

void CompareWhole(Mismatches& m, const std::u16string& s) {
  m.Check(TuLengthC(s), reference::TuLengthC(s), s, "LengthC");
  m.Check(TuReverseStringC(s), reference::TuReverseStringC(s), s, "ReverseStringC");
  // Every suffix is a zero-terminated text of its own (cut at its first zero).
  for (std::size_t at = 0; at <= s.size(); ++at) {
    const char16_t* p = s.c_str() + at;
    m.Check(TuStrCCSLength(p), reference::TuStrCCSLength(p), s, Call("StrCCSLength@", at));
    m.Check(TuStrLenC(p), reference::TuStrLenC(p), s, Call("StrLenC@", at));
    m.Check(TuStrNextCCS(p), reference::TuStrNextCCS(p), s, Call("StrNextCCS@", at));
  }
  m.Count(2 + 3 * static_cast<long>(s.size() + 1));
}

void CompareAt(Mismatches& m, const std::u16string& s, std::int32_t i) {
  m.Check(TuCCSToElementIndex(s, i), reference::TuCCSToElementIndex(s, i), s,
          Call("CCSToElementIndex", i));
  m.Check(TuCCSToElementLen(s, i), reference::TuCCSToElementLen(s, i), s,
          Call("CCSToElementLen", i));
  m.Check(TuElementToCCSIndex(s, i), reference::TuElementToCCSIndex(s, i), s,
          Call("ElementToCCSIndex", i));
  m.Check(TuElementToCCSLen(s, i), reference::TuElementToCCSLen(s, i), s,
          Call("ElementToCCSLen", i));
  m.Check(TuNextCCSIndex(s, i), reference::TuNextCCSIndex(s, i), s, Call("NextCCSIndex", i));
  m.Check(TuCCSLength(s, i), reference::TuCCSLength(s, i), s, Call("CCSLength", i));
  m.Check(TuLeftStrC(s, i), reference::TuLeftStrC(s, i), s, Call("LeftStrC", i));
  m.Check(TuRightStrC(s, i), reference::TuRightStrC(s, i), s, Call("RightStrC", i));
  for (const std::u16string source : {u"x", u"\u0301"}) {
    std::u16string fast = s, slow = s;
    TuInsertC(source, fast, i);
    reference::TuInsertC(source, slow, i);
    m.Check(fast, slow, s, Call("InsertC", i));
  }
  m.Count(10);
}

void CompareRange(Mismatches& m, const std::u16string& s, std::int32_t i, std::int32_t n) {
  m.Check(Show(TuCCSToElementIndexCount(s, i, n)),
          Show(reference::TuCCSToElementIndexCount(s, i, n)), s,
          Call("CCSToElementIndexCount", i, n));
  m.Check(TuCopyC(s, i, n), reference::TuCopyC(s, i, n), s, Call("CopyC", i, n));
  m.Check(TuMidStrC(s, i, n), reference::TuMidStrC(s, i, n), s, Call("MidStrC", i, n));
  std::u16string fast = s, slow = s;
  TuDeleteC(fast, i, n);
  reference::TuDeleteC(slow, i, n);
  m.Check(fast, slow, s, Call("DeleteC", i, n));
  m.Count(4);
}

void CompareEverywhere(Mismatches& m, const std::u16string& s) {
  const auto e = static_cast<std::int32_t>(s.size());
  CompareWhole(m, s);
  for (const std::int32_t i : Around(-3, e + 3)) {
    CompareAt(m, s, i);
    for (const std::int32_t n : Around(-2, e + 3)) CompareRange(m, s, i, n);
  }
}

// Every text of up to four units over units that pair, fail to pair, combine
// or stop the character walk, so each neighbourhood of two or three of them
// is met at every place; the random texts below take it further.
TEST(CCSMatchesReference, EveryShortTextOverAFewUnits) {
  const char16_t units[] = {u'a', 0x0301, 0xD800, 0xDC00, 0x0000, 0xDB40, 0xDD00};
  constexpr std::size_t kUnits = std::size(units);
  Mismatches m;
  int texts = 0;
  for (std::size_t length = 0; length <= 4; ++length) {
    std::size_t total = 1;
    for (std::size_t k = 0; k < length; ++k) total *= kUnits;
    for (std::size_t code = 0; code < total; ++code, ++texts) {
      std::u16string s;
      for (std::size_t rest = code, k = 0; k < length; ++k, rest /= kUnits)
        s.push_back(units[rest % kUnits]);
      CompareEverywhere(m, s);
    }
  }
  RecordProperty("texts", texts);
  RecordProperty("comparisons", std::to_string(m.comparisons()));
}

TEST(CCSMatchesReference, ShortTextsAtEveryPositionAndCount) {
  testing_support::RandomText random(52);
  Mismatches m;
  int texts = 0;
  for (std::size_t length = 0; length <= 12; ++length) {
    for (int round = 0; round < 120; ++round, ++texts) {
      CompareEverywhere(m, testing_support::MakeSequenceText(random, length));
    }
  }
  RecordProperty("texts", texts);
  RecordProperty("comparisons", std::to_string(m.comparisons()));
}

TEST(CCSMatchesReference, LongerTextsAtSampledPositions) {
  testing_support::RandomText random(53);
  Mismatches m;
  int texts = 0;
  for (const std::size_t length : {31, 64, 65, 150, 300}) {
    for (int round = 0; round < 12; ++round, ++texts) {
      const std::u16string s = testing_support::MakeSequenceText(random, length);
      const auto e = static_cast<std::int32_t>(s.size());
      auto pick = [&](std::int32_t from, std::int32_t to) {
        return from +
               static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(to - from + 1)));
      };
      CompareWhole(m, s);
      for (int k = 0; k < 40; ++k) CompareAt(m, s, pick(-3, e + 3));
      for (int k = 0; k < 40; ++k) CompareRange(m, s, pick(-3, e + 3), pick(-2, e + 3));
    }
  }
  RecordProperty("texts", texts);
  RecordProperty("comparisons", std::to_string(m.comparisons()));
}

// --- The block walks -----------------------------------------------------------

// Runs a test once with the screen the processor picks and, where that is
// the AVX2 one, once more with the baseline screen.
class CCSScreens : public testing_support::BothScreens {};
QUORNEL_BOTH_SCREENS(CCSScreens);

// The routines that go by blocks: the count, as a counted text and as every
// zero-terminated suffix, and the reverse.
void CompareBlockWalks(Mismatches& m, const std::u16string& s) {
  m.Check(TuLengthC(s), reference::TuLengthC(s), s, "LengthC");
  m.Check(TuReverseStringC(s), reference::TuReverseStringC(s), s, "ReverseStringC");
  for (std::size_t at = 0; at <= s.size(); ++at) {
    const char16_t* p = s.c_str() + at;
    m.Check(TuStrLenC(p), reference::TuStrLenC(p), s, Call("StrLenC@", at));
  }
}

// Units the screens settle by themselves, one base code point each: ASCII,
// a line feed, kana, kanji, CJK punctuation, half-width kana, Hangul,
// general punctuation, a full-width letter.
const std::u16string kSettled = u"a\n\u3042\u6F22\u3001\uFF76\uAC00\u2026\uFF21\u30AB";

std::u16string SettledText(std::size_t length) {
  std::u16string text;
  for (std::size_t k = 0; k < length; ++k) text.push_back(kSettled[k % kSettled.size()]);
  return text;
}

// One unit or pair that the screens leave open, put at every place of a
// settled text whose length lies about the block size: the walks must stop
// for it, whichever block and place it falls on, and take up the blocks
// again after it; U+0000 and lone surrogates send the reverse to the
// character walk.
TEST_P(CCSScreens, EveryOpenUnitAtEveryPlaceAroundTheBlocks) {
  const struct {
    std::u16string piece;
    const char* why;
  } pieces[] = {
      {u"\u3099", "a voiced mark the screen calls combining"},
      {u"\u3099\u309A", "two marks after one base"},
      {u"\u0301", "a mark the table calls combining"},
      {u"\u03B1", "a base the table calls base"},
      {u"\U00020B9F", "a pair that is a base"},
      {u"\U000E0100", "a pair that is combining"},
      {u"\U00020B9F\u3099", "a pair and a mark"},
      {u"\xD800", "a lone lead"},
      {u"\xDC00", "a lone trail"},
      {u"\xD800" u"a", "a lead that takes the next unit as its character's second element"},
      {WithZero(u"", u""), "U+0000"},
  };
  Mismatches m;
  for (const std::size_t length : {0, 1, 30, 31, 32, 33, 63, 64, 65, 97}) {
    const std::u16string settled = SettledText(length);
    for (std::size_t at = 0; at <= length; ++at) {
      for (const auto& p : pieces) {
        CompareBlockWalks(m, settled.substr(0, at) + p.piece + settled.substr(at));
      }
    }
  }
}

// Voiced marks all through the text, so that the blocks have sequences to
// copy, and U+0000 or a lone surrogate at every place: the reverse first
// takes the whole text by blocks, then finds it cannot, and starts again
// with the blocks up to that place and the character walk after it.
TEST_P(CCSScreens, MarksThroughoutAndOneUnitThatStopsTheBlocks) {
  std::u16string marked;
  for (std::size_t k = 0; marked.size() < 100; ++k) {
    marked.push_back(kSettled[k % kSettled.size()]);
    if (k % 5 == 4) marked += u"\u3099";
    if (k % 11 == 10) marked += u"\U00020B9F";
  }
  Mismatches m;
  for (std::size_t at = 0; at <= marked.size(); ++at) {
    for (const std::u16string& stop : {WithZero(u"", u""), std::u16string(u"\xD800"),
                                       std::u16string(u"\xDC00")}) {
      CompareBlockWalks(m, marked.substr(0, at) + stop + marked.substr(at));
    }
  }
}

// Every unit through every screen, a block at a time: a unit a screen does
// not leave open must be a base code point of one unit (no surrogate, not
// U+0000), one it calls combining must be a combining code point, and all
// screens must agree.
TEST(CCSScreen, EveryUnitAgainstTheTable) {
  using namespace textunits::detail;
  std::vector<char16_t> units(0x10000);
  for (std::size_t u = 0; u < units.size(); ++u) units[u] = static_cast<char16_t>(u);
  std::vector<std::pair<const char*, std::function<CCSMasks(const char16_t*)>>> screens = {
      {"plain", [](const char16_t* q) { return PlainCCSScreen::Masks(q); }},
  };
#if defined(__SSE2__)
  screens.emplace_back("SSE2", [](const char16_t* q) { return Sse2CCSScreen{}.Masks(q); });
  if (quornel::platform::ProcessorSimdLevel() >= quornel::platform::SimdLevel::kAvx2)
    screens.emplace_back("AVX2", [](const char16_t* q) { return Avx2CCSScreen{}.Masks(q); });
#endif
  std::vector<std::string> faults;
  for (std::size_t block = 0; block < units.size(); block += kCCSBlock) {
    const CCSMasks plain = PlainCCSScreen::Masks(units.data() + block);
    for (const auto& [name, screen] : screens) {
      const CCSMasks m = screen(units.data() + block);
      if (m.open != plain.open || m.combining != plain.combining)
        faults.push_back(std::string(name) + " differs at " + std::to_string(block));
    }
    for (std::size_t k = 0; k < kCCSBlock; ++k) {
      const char16_t u = units[block + k];
      const bool isOpen = (plain.open >> k) & 1;
      const bool isCombining = (plain.combining >> k) & 1;
      const bool base = TuCombiningType(u) == ctBase;
      if (!isOpen && (u == 0 || IsSurrogate(u) || !base))
        faults.push_back("settled but no one-unit base: " + std::to_string(u));
      if (isCombining && (!isOpen || IsSurrogate(u) || base))
        faults.push_back("called combining but is not: " + std::to_string(u));
    }
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
  // What the screens are for: the units of Japanese text are settled, but
  // for the voiced marks. A screen that left them open would pass the
  // checks above and lose its point.
  const std::pair<char16_t, char16_t> japanese[] = {
      {0x0001, 0x02FF},  // ASCII, Latin-1, spacing modifiers
      {0x2000, 0x206F},  // general punctuation
      {0x2190, 0x27FF},  // arrows, mathematical operators, box drawing, shapes, dingbats
      {0x3000, 0x3029},  // CJK punctuation
      {0x3041, 0x3098},  // hiragana
      {0x309B, 0x30FF},  // katakana
      {0x4E00, 0x9FFF},  // CJK ideographs
      {0xFF00, 0xFFEF},  // half-width and full-width forms
  };
  for (const auto& [lo, hi] : japanese) {
    std::size_t left = 0;
    for (char16_t u = lo; u <= hi && u != 0; ++u) left += (PlainCCSScreen::Masks(&u, 1).open & 1);
    EXPECT_EQ(left, 0u) << "left open in " << std::hex << unsigned{lo} << ".." << unsigned{hi};
  }
}

// The walks look up the combining class in place rather than through
// TuCombiningType; both must give the same class for every code point and
// for values past the last one.
TEST(CCSScreen, InlinedLookupMatchesTuCombiningType) {
  std::uint32_t differences = 0, first = 0;
  const auto compare = [&](std::uint32_t c) {
    if (textunits::detail::IsBase(c) != (TuCombiningType(c) == ctBase) && differences++ == 0)
      first = c;
  };
  for (std::uint32_t c = 0; c < 0x110100; ++c) compare(c);
  compare(0x7FFFFFFF);
  compare(0xFFFFFFFF);
  EXPECT_EQ(differences, 0u) << "first at " << std::hex << first;
}

// --- Linear time -----------------------------------------------------------------

// A megabyte of text made of known sequences, so that the expected results
// come from the pieces and not from another walk. Any routine that walked
// from the start for each sequence would not finish.
TEST(CCSLongText, ReverseAndStepThroughAMegabyteInLinearTime) {
  const std::u16string pieces[] = {
      u"a", u"\u304B\u3099", u"\U00020B9F", u"e\u0301\u0300", u"\u845B\U000E0100", u"\uFF76\uFF9E"};
  testing_support::RandomText random(54);
  std::vector<const std::u16string*> order;
  std::u16string text;
  while (text.size() < (1u << 19)) {
    order.push_back(&pieces[random.Below(static_cast<std::uint32_t>(std::size(pieces)))]);
    text += *order.back();
  }
  // Every piece is one sequence but U+FF76 U+FF9E, which is two.
  const auto isTwo = [](const std::u16string* piece) { return *piece == u"\uFF76\uFF9E"; };
  std::u16string reversed;
  std::int32_t n = 0;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    reversed += isTwo(*it) ? std::u16string(u"\uFF9E\uFF76") : **it;
    n += isTwo(*it) ? 2 : 1;
  }

  EXPECT_EQ(TuReverseStringC(text), reversed);
  EXPECT_EQ(TuLengthC(text), n);
  EXPECT_EQ(TuStrLenC(text.c_str()), n);
  const std::u16string last = isTwo(order.back()) ? u"\uFF9E" : *order.back();
  EXPECT_EQ(TuRightStrC(text, 1), last);

  std::int32_t steps = 0;
  for (const char16_t* p = text.c_str(); *p != 0; p = TuStrNextCCS(p)) ++steps;
  EXPECT_EQ(steps, n);
}

}  // namespace
