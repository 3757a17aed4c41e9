// The index family and the string operations against their literal
// references (support/element_reference.h), on random texts of every class
// of code page and on ill-formed UTF-16, at every position around them.
#include <gtest/gtest.h>

#include <string>

#include "textunits/TextUnits.h"
#include "textunits/support/element_reference.h"
#include "textunits/support/random_text.h"
#include "textunits/support/screens.h"

namespace {

constexpr std::uint32_t kCodePages[] = {932, 949, 1361, 1252, 65001};

// Runs every index routine and string operation on s against its reference at each position from
// -3 to n+3. The two-argument ones also get each count from -2 to n+3, so positions and counts
// before the start and past the end are compared as well. cp goes to both sides unchanged, so a
// caller that passes 0 compares both under the same rule for 0.
void CompareBytes(const ByteString& s, std::uint32_t cp, testing_support::RandomText& rng) {
  const auto n = static_cast<std::int32_t>(s.size());
  SCOPED_TRACE(testing::Message() << "code page " << cp << ", " << n << " bytes");
  // Three positions on each side lie outside the string, so the range handling of both sides is
  // compared and not only the in-range results.
  for (std::int32_t i = -3; i <= n + 3; ++i) {
    ASSERT_EQ(TuElementType(s, i, cp), reference::ElementType(s, i, cp)) << "TuElementType " << i;
    ASSERT_EQ(TuCharToElementIndex(s, i, cp), reference::CharToElementIndex(s, i, cp)) << i;
    ASSERT_EQ(TuCharLength(s, i, cp), reference::CharLength(s, i, cp)) << i;
    ASSERT_EQ(TuCharToElementLen(s, i, cp), reference::CharToElementLen(s, i, cp)) << i;
    ASSERT_EQ(TuElementToCharIndex(s, i, cp), reference::ElementToCharIndex(s, i, cp)) << i;
    ASSERT_EQ(TuElementToCharLen(s, i, cp), reference::ElementToCharLen(s, i, cp)) << i;
    ASSERT_EQ(TuNextCharIndex(s, i, cp), reference::NextCharIndex(s, i, cp)) << i;
    ASSERT_EQ(TuRightStr(s, i, cp), reference::RightStr(s, i, cp)) << i;
    // Counts run from negative through zero to more than the string holds. The number of calls
    // grows with the square of n, which is why the long-text tests below cap their lengths.
    for (std::int32_t c = -2; c <= n + 3; ++c) {
      ASSERT_EQ(TuCharToElementIndexCount(s, i, c, cp), reference::CharToElementIndexCount(s, i, c, cp))
          << i << " " << c;
      ASSERT_EQ(TuCopy(s, i, c, cp), reference::Copy(s, i, c, cp)) << i << " " << c;
      // Fresh copies for each pair, since Delete works in place and a reused string would carry
      // earlier deletions into the next comparison.
      ByteString fast = s, slow = s;
      TuDelete(fast, i, c, cp);
      reference::Delete(slow, i, c, cp);
      ASSERT_EQ(fast, slow) << "delete " << i << " " << c;
    }
    ByteString fast = s, slow = s;
    // These two bytes are a lead and a trail in code page 932, but they carry the 1252 tag. The
    // inserted text is therefore tagged differently from the target, and inserting it at a trail
    // position can split an existing pair.
    const ByteString source("\x82\xA0", 1252);
    TuInsert(source, fast, i, cp);
    reference::Insert(source, slow, i, cp);
    ASSERT_EQ(fast, slow) << "insert " << i;
    // A piece of the string itself, so that there are matches to judge.
    if (n > 0) {
      const std::size_t from = rng.Below(static_cast<std::uint32_t>(n));
      // The piece may start on a trail byte, and substr clips it at the end of s. Matches that
      // start inside a character are therefore judged by both sides.
      const ByteString sub(s.bytes().substr(from, 1 + rng.Below(3)), 1252);
      ASSERT_EQ(TuAnsiPosEx(sub, s, i, cp), reference::AnsiPosEx(sub, s, i, cp)) << "search " << i;
    }
  }
  ASSERT_EQ(TuLength(s, cp), reference::Length(s, cp));
  ASSERT_EQ(TuReverseString(s, cp), reference::ReverseString(s, cp));
  // Pointers start at every byte offset, including offsets inside a pair, up to the end of the
  // string.
  for (std::int32_t k = 0; k <= n; ++k) {
    const char* p = s.data() + k;
    ASSERT_EQ(TuStrLen(p, cp), reference::StrLen(p, cp)) << k;
    ASSERT_EQ(TuStrElementType(s.data(), static_cast<std::uint32_t>(k), cp),
              reference::StrElementType(s.data(), static_cast<std::uint32_t>(k), cp))
        << k;
  }
}

TEST(ElementEquivalence, ByteStringsOfEveryClass) {
  testing_support::RandomText rng(20261212);
  for (int round = 0; round < 330; ++round) {
    // The first 40 rounds give each length 0 to 19 twice (round 10 gives 5 bytes). After that,
    // lengths are random and short until round 300, then up to 100.
    const std::size_t length = round < 40 ? round / 2 : 1 + rng.Below(round < 300 ? 24 : 100);
    const std::string bytes = rng.MakeBytes(length);
    for (const std::uint32_t cp : kCodePages) {
      CompareBytes(ByteString(bytes, static_cast<std::uint16_t>(cp)), 0, rng);
      // An ASSERT inside CompareBytes returns only from that helper, so this check ends the whole
      // test at the first failure.
      if (HasFatalFailure()) return;
    }
  }
}

// The block scans under both screens, over texts that cross many blocks.
class ElementScreens : public testing_support::BothScreens {};
QUORNEL_BOTH_SCREENS(ElementScreens);

// Only lengths up to 300 are used, because CompareBytes does a quadratic number of calls per
// string.
TEST_P(ElementScreens, LongByteStringsAcrossBlocks) {
  // Runs of lead bytes and zero elements on either side of the 64-byte blocks.
  testing_support::RandomText rng(7);
  for (const std::size_t length : testing_support::kInterestingLengths) {
    if (length > 300) continue;
    const std::string bytes = rng.MakeBytes(length);
    // Here the argument and the tag are the same code page, unlike in the test above, which passes
    // 0.
    for (const std::uint32_t cp : {932u, 65001u}) {
      CompareBytes(ByteString(bytes, static_cast<std::uint16_t>(cp)), cp, rng);
      if (HasFatalFailure()) return;
    }
  }
  // 0x81 is a lead byte in 932, and a lead after a lead is a trail. Pairing therefore depends on
  // the parity of the run: with 64 bytes they end as 32 pairs and 0x41 is single, while with 65
  // the last 0x81 takes 0x41 as its trail. The final 0x81 0x81 is a pair at the very end.
  for (int run = 60; run <= 70; ++run) {
    std::string bytes(static_cast<std::size_t>(run), '\x81');
    bytes += "\x41\xA0\x81\x81";
    CompareBytes(ByteString(bytes, 932), 0, rng);
    if (HasFatalFailure()) return;
  }
}

// The UTF-16 counterpart of CompareBytes: the same positions and counts, with no code page.
void CompareUnits(const std::u16string& s) {
  const auto n = static_cast<std::int32_t>(s.size());
  SCOPED_TRACE(testing::Message() << n << " units");
  for (std::int32_t i = -3; i <= n + 3; ++i) {
    ASSERT_EQ(TuElementType(s, i), reference::ElementType(s, i)) << i;
    ASSERT_EQ(TuCharToElementIndex(s, i), reference::CharToElementIndex(s, i)) << i;
    ASSERT_EQ(TuCharLength(s, i), reference::CharLength(s, i)) << i;
    ASSERT_EQ(TuCharToElementLen(s, i), reference::CharToElementLen(s, i)) << i;
    ASSERT_EQ(TuElementToCharIndex(s, i), reference::ElementToCharIndex(s, i)) << i;
    ASSERT_EQ(TuElementToCharLen(s, i), reference::ElementToCharLen(s, i)) << i;
    ASSERT_EQ(TuNextCharIndex(s, i), reference::NextCharIndex(s, i)) << i;
    ASSERT_EQ(TuRightStr(s, i), reference::RightStr(s, i)) << i;
    for (std::int32_t c = -2; c <= n + 3; ++c) {
      ASSERT_EQ(TuCharToElementIndexCount(s, i, c), reference::CharToElementIndexCount(s, i, c))
          << i << " " << c;
      ASSERT_EQ(TuCopy(s, i, c), reference::Copy(s, i, c)) << i << " " << c;
      std::u16string fast = s, slow = s;
      TuDelete(fast, i, c);
      reference::Delete(slow, i, c);
      ASSERT_EQ(fast, slow) << "delete " << i << " " << c;
    }
    std::u16string fast = s, slow = s;
    // A lone low surrogate followed by X, so an insertion next to a high surrogate can form a new
    // pair or split one.
    TuInsert(u"\xDC00X", fast, i);
    reference::Insert(u"\xDC00X", slow, i);
    ASSERT_EQ(fast, slow) << "insert " << i;
    if (n > 0) {
      // i starts at -3, so i + 3 is never negative and the start cycles through 0 to n-1. For
      // example, n = 5 and i = 4 give start 2. The two units are clipped at the end.
      const std::u16string sub = s.substr(static_cast<std::size_t>((i + 3) % n), 2);
      ASSERT_EQ(TuAnsiPosEx(sub, s, i), reference::AnsiPosEx(sub, s, i)) << "search " << i;
    }
  }
  ASSERT_EQ(TuLength(s), reference::Length(s));
  ASSERT_EQ(TuReverseString(s), reference::ReverseString(s));
  for (std::int32_t k = 0; k <= n; ++k) ASSERT_EQ(TuStrLen(s.c_str() + k), reference::StrLen(s.c_str() + k)) << k;
}

TEST_P(ElementScreens, LongTextsWhole) {
  // The whole-text walks (length, reverse) over many blocks, where the vector
  // paths run; positions are sampled by the shorter tests.
  testing_support::RandomText rng(11);
  for (int round = 0; round < 6; ++round) {
    // Zero elements would end the walks early: one at most, near the end.
    std::string bytes = rng.MakeBytes(1500 + rng.Below(1000));
    for (char& b : bytes) b = b == 0 ? 'z' : b;
    // Even rounds have no zero, so the walks cover the whole text. Odd rounds check that both
    // sides stop at the same zero.
    if (round % 2 == 1) bytes[bytes.size() - 1 - rng.Below(70)] = 0;
    for (const std::uint32_t cp : kCodePages) {
      // No code page argument is given, so the tag alone decides how each string is read.
      const ByteString s(bytes, static_cast<std::uint16_t>(cp));
      ASSERT_EQ(TuReverseString(s), reference::ReverseString(s)) << cp;
      ASSERT_EQ(TuLength(s), reference::Length(s)) << cp;
    }
    std::u16string units = rng.MakeUnits(1500 + rng.Below(1000));
    for (char16_t& u : units) u = u == 0 ? u'z' : u;
    if (round % 2 == 1) units[units.size() - 1 - rng.Below(70)] = 0;
    ASSERT_EQ(TuReverseString(units), reference::ReverseString(units));
    ASSERT_EQ(TuLength(units), reference::Length(units));
  }
}

TEST(ElementEquivalence, IllFormedUtf16) {
  testing_support::RandomText rng(42);
  for (int round = 0; round < 400; ++round) {
    const std::size_t length = round < 40 ? round / 2 : 1 + rng.Below(round < 300 ? 24 : 150);
    CompareUnits(rng.MakeUnits(length));
    if (HasFatalFailure()) return;
  }
  // A high surrogate takes any unit along, so in a run of them the pairing again depends on
  // parity. The lengths 60 to 70 give runs of both parities.
  for (int run = 60; run <= 70; ++run) {
    std::u16string s(static_cast<std::size_t>(run), u'\xD800');
    s += u"a\xDC00\xD800";
    CompareUnits(s);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
