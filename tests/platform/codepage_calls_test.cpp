// The conversion calls as observed on the reference platform (results and
// last-error codes), and their buffer contract: size queries, short buffers,
// zero-terminated input, bad arguments and flags.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/under_wine.h"
#include "common/simd_levels.h"
#include "platform/testing.h"
#include "platform/winapi.h"

namespace qp = quornel::platform;

namespace {

// Negative, so it can never be a real destination size; ToWide and ToBytes test for it before they
// build a GuardedBuffer, and turn it into a null destination with size 0.
constexpr int kNoBuffer = -1;  // pass a null destination and size 0 (a size query)

// A destination with guard bytes after its end, so a write past the size the
// call was given shows.
template <typename T>
class GuardedBuffer {
 public:
  // Allocates size + kGuard elements, all set to the canary, and keeps the requested size apart;
  // for size 3 the storage holds 11 elements, of which only the first 3 are offered to the call.
  explicit GuardedBuffer(int size) : storage_(static_cast<std::size_t>(size) + kGuard, kCanary), size_(size) {}
  T* data() { return storage_.data(); }
  int size() const { return size_; }
  // Scans from size_ to the end of storage: any element that no longer holds the canary means the
  // call wrote past the size it was given, though a stray write of the canary value itself would
  // pass unseen.
  bool GuardIntact() const {
    for (std::size_t i = size_; i < storage_.size(); ++i) {
      if (storage_[i] != kCanary) return false;
    }
    return true;
  }
  // Copies the first n elements the call wrote; n of 0 or below gives an empty string, so a failed
  // call (return 0) yields no units or bytes.
  std::basic_string<T> First(int n) const { return {storage_.data(), static_cast<std::size_t>(n > 0 ? n : 0)}; }

 private:
  // Eight elements of slack after the requested size, checked by GuardIntact.
  static constexpr std::size_t kGuard = 8;
  // The same value is cast to both element widths, so one constant guards char and char16_t
  // buffers alike.
  static constexpr T kCanary = static_cast<T>(0x5A);
  std::vector<T> storage_;
  int size_;
};

// Holds one call's return value, the units it reported writing and the last error read right after
// it.
struct Result16 {
  int r;
  std::u16string units;
  qp::DWORD error;
};

// Sets the last error to 0xDEAD before the call, so a case expecting error 0 passes only if the
// call itself cleared it on success; a call that left the last error alone would show 0xDEAD.
Result16 ToWide(qp::UINT cp, qp::DWORD flags, const std::string& bytes, int length, int dstSize = 64) {
  qp::SetLastError(0xDEAD);
  // A size query: null destination and size 0, so only the return value and the error mean
  // anything, and the units stay empty.
  if (dstSize == kNoBuffer) {
    const int r = qp::MultiByteToWideChar(cp, flags, bytes.data(), length, nullptr, 0);
    return {r, u"", qp::GetLastError()};
  }
  GuardedBuffer<char16_t> dst(dstSize);
  // The call is told dst.size(), the requested size, not the storage size, so the guard elements
  // lie beyond what it may touch.
  const int r = qp::MultiByteToWideChar(cp, flags, bytes.data(), length, dst.data(), dst.size());
  // Read before the EXPECT below runs, so nothing else can change the last error first.
  const qp::DWORD error = qp::GetLastError();
  EXPECT_TRUE(dst.GuardIntact()) << "wrote past the destination";
  // On failure r is 0, so First gives an empty string rather than reading the buffer's canaries.
  return {r, dst.First(r), error};
}

struct Result8 {
  int r;
  std::string bytes;
  qp::DWORD error;
};

// Mirrors ToWide for the other direction; defaultChar and used go straight to the call and are
// null unless a test passes them.
Result8 ToBytes(qp::UINT cp, qp::DWORD flags, const std::u16string& units, int length, int dstSize = 64,
                const char* defaultChar = nullptr, qp::BOOL* used = nullptr) {
  qp::SetLastError(0xDEAD);
  if (dstSize == kNoBuffer) {
    const int r = qp::WideCharToMultiByte(cp, flags, units.data(), length, nullptr, 0, defaultChar, used);
    return {r, "", qp::GetLastError()};
  }
  GuardedBuffer<char> dst(dstSize);
  const int r =
      qp::WideCharToMultiByte(cp, flags, units.data(), length, dst.data(), dst.size(), defaultChar, used);
  const qp::DWORD error = qp::GetLastError();
  EXPECT_TRUE(dst.GuardIntact()) << "wrote past the destination";
  return {r, dst.First(r), error};
}

// Resolved in each test loop to the input's own size; it differs from -1, which makes the call
// stop at a zero terminator and count it in the result.
constexpr int kWhole = -2;  // the explicit length of the whole input

// One conversion call and its expected outcome; the return value, units and last error are
// compared together, so a case must state all three.
struct DecodeCase {
  const char* why;
  qp::UINT cp;
  qp::DWORD flags;
  std::string bytes;
  int length;  // kWhole, -1, or an explicit count
  // A destination size in units, or kNoBuffer for a size query.
  int dstSize;
  int r;
  std::u16string units;
  qp::DWORD error;
};

TEST(MultiByteToWideChar, ObservedCases) {
  // The UTF-8 composition-flag rows below expect the reference platform's refusal with
  // ERROR_INVALID_FLAGS, so the whole test is skipped where the call behaves otherwise.
  QUORNEL_SKIP_UNDER_WINE("Wine 8 accepts MB_PRECOMPOSED for code page 65001; Windows refuses composition flags for UTF-8 with 1004");
  // Each row reads code page, flags, input, length mode, destination size, then expected return,
  // units and error; for example the size query passes "abc" with kNoBuffer and expects 3, no
  // units and error 0.
  const DecodeCase cases[] = {
      {"lead byte at the end", 932, 0, "\x82", kWhole, 64, 1, u"\u30FB", 0},
      {"a lead byte takes a space as its trail", 932, 0, "\x82\x20", kWhole, 64, 1, u"\u30FB", 0},
      {"a lead byte takes DEL as its trail", 932, 0, "\x82\x7F", kWhole, 64, 1, u"\u30FB", 0},
      {"unassigned pair", 932, 0, "\x85\x40", kWhole, 64, 1, u"\u30FB", 0},
      {"A0 is a private-use single byte", 932, 0, "\xA0", kWhole, 64, 1, u"\uF8F0", 0},
      {"80 maps to U+0080", 932, 0, "\x80", kWhole, 64, 1, u"\u0080", 0},
      {"FD is a private-use single byte", 932, 0, "\xFD", kWhole, 64, 1, u"\uF8F1", 0},
      {"user-defined area", 932, 0, "\xF0\x40", kWhole, 64, 1, u"\uE000", 0},
      {"NEC row 13", 932, 0, "\x87\x40", kWhole, 64, 1, u"\u2460", 0},
      {"NEC-selected IBM extension", 932, 0, "\xED\x40", kWhole, 64, 1, u"\u7E8A", 0},
      {"IBM extension", 932, 0, "\xFA\x40", kWhole, 64, 1, u"\u2170", 0},
      {"precomposed", 932, qp::MB_PRECOMPOSED, "\x82\xAA", kWhole, 64, 1, u"\u304C", 0},
      {"composite decomposes", 932, qp::MB_COMPOSITE, "\x82\xAA", kWhole, 64, 2, u"\u304B\u3099", 0},
      {"zero bytes are ordinary", 932, 0, std::string("a\0b", 3), kWhole, 64, 3, std::u16string(u"a\0b", 3), 0},
      {"length -1 converts and counts the terminator", 932, 0, "ab", -1, 64, 3, std::u16string(u"ab\0", 3), 0},
      {"length 0", 932, 0, "ab", 0, 64, 0, u"", qp::ERROR_INVALID_PARAMETER},
      {"unknown code page", 12345, 0, "ab", kWhole, 64, 0, u"", qp::ERROR_INVALID_PARAMETER},
      {"destination too small", 932, 0, "abc", kWhole, 1, 0, u"", qp::ERROR_INSUFFICIENT_BUFFER},
      {"size query", 932, 0, "abc", kWhole, kNoBuffer, 3, u"", 0},
      // A zero byte is never a trail byte: the lead byte before it stands
      // alone, and the output of a -1 call stays zero-terminated.
      {"lead byte before the terminator", 932, 0, "\x82", -1, 64, 2, std::u16string(u"\u30FB\0", 2), 0},
      {"lead byte before a zero byte", 932, 0, std::string("\x82\0b", 3), kWhole, 64, 3,
       std::u16string(u"\u30FB\0b", 3), 0},
      {"lead byte before a zero byte, strictly", 932, qp::MB_ERR_INVALID_CHARS, std::string("\x82\0", 2), kWhole, 64,
       0, u"", qp::ERROR_NO_UNICODE_TRANSLATION},
      // Under MB_ERR_INVALID_CHARS the bytes Microsoft's tables park in the
      // private use area, and placeholders that read as the default
      // character, are no characters; the default character's own pair is.
      {"strict: A0 is parked at U+F8F0", 932, qp::MB_ERR_INVALID_CHARS, "a\xA0", kWhole, 64, 0, u"",
       qp::ERROR_NO_UNICODE_TRANSLATION},
      {"strict: FF is parked at U+F8F3", 932, qp::MB_ERR_INVALID_CHARS, "\xFF", kWhole, 64, 0, u"",
       qp::ERROR_NO_UNICODE_TRANSLATION},
      {"strict: the placeholder row 85", 932, qp::MB_ERR_INVALID_CHARS, "\x85\x40", kWhole, 64, 0, u"",
       qp::ERROR_NO_UNICODE_TRANSLATION},
      {"strict: 81 45 is the middle dot itself", 932, qp::MB_ERR_INVALID_CHARS, "\x81\x45", kWhole, 64, 1, u"\u30FB", 0},
      {"strict: the user-defined area is valid", 932, qp::MB_ERR_INVALID_CHARS, "\xF0\x40", kWhole, 64, 1, u"\uE000", 0},
      {"strict: an undefined byte of 1253", 1253, qp::MB_ERR_INVALID_CHARS, "\xAA", kWhole, 64, 0, u"",
       qp::ERROR_NO_UNICODE_TRANSLATION},
      {"lenient: an undefined byte of 1253 keeps its parking place", 1253, 0, "\xAA", kWhole, 64, 1, u"\uF8F9", 0},
      {"UTF-8 truncated and invalid bytes", 65001, 0, "\xC3\xA9\xFF\xE3\x81", kWhole, 64, 3, u"\u00E9\uFFFD\uFFFD", 0},
      {"UTF-8 encoded surrogate", 65001, 0, "\xED\xA0\x80", kWhole, 64, 2, u"\uFFFD\uFFFD", 0},
      {"UTF-8 overlong", 65001, 0, "\xC0\x80", kWhole, 64, 2, u"\uFFFD\uFFFD", 0},
      {"UTF-8 above U+10FFFF", 65001, 0, "\xF4\x90\x80\x80", kWhole, 64, 3, u"\uFFFD\uFFFD\uFFFD", 0},
      {"UTF-8 cut by an ASCII byte", 65001, 0, "\xE3\x81\x41", kWhole, 64, 2, u"\uFFFD\u0041", 0},
      {"UTF-8 four bytes give a pair", 65001, 0, "\xF0\x9F\x98\x80", kWhole, 64, 2, u"\U0001F600", 0},
      {"UTF-8 strict", 65001, qp::MB_ERR_INVALID_CHARS, "a\xC0\x80", kWhole, 64, 0, u"", qp::ERROR_NO_UNICODE_TRANSLATION},
      {"UTF-8 knows no composition flags", 65001, qp::MB_PRECOMPOSED, "a", kWhole, 64, 0, u"", qp::ERROR_INVALID_FLAGS},
      {"precomposed and composite at once", 932, qp::MB_PRECOMPOSED | qp::MB_COMPOSITE, "a", kWhole, 64, 0, u"", qp::ERROR_INVALID_FLAGS},
      {"unknown flag", 932, 0x100, "a", kWhole, 64, 0, u"", qp::ERROR_INVALID_FLAGS},
      {"glyph characters are accepted", 932, qp::MB_USEGLYPHCHARS, "a", kWhole, 64, 1, u"a", 0},
      {"1252 single byte", 1252, 0, "\x80\xE9", kWhole, 64, 2, u"\u20AC\u00E9", 0},
      {"Hangul syllable decomposes in 949", 949, qp::MB_COMPOSITE, "\xB0\xA1", kWhole, 64, 2, u"\u1100\u1161", 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.why);
    // kWhole becomes the byte count here ("abc" gives 3), while -1 and 0 pass through unchanged so
    // the call itself sees them.
    const int length = c.length == kWhole ? static_cast<int>(c.bytes.size()) : c.length;
    const Result16 got = ToWide(c.cp, c.flags, c.bytes, length, c.dstSize);
    EXPECT_EQ(got.r, c.r);
    EXPECT_EQ(got.units, c.units);
    EXPECT_EQ(got.error, c.error);
  }
}

// The encoding twin of DecodeCase; length and dstSize keep the same meanings, including kWhole and
// kNoBuffer.
struct EncodeCase {
  const char* why;
  qp::UINT cp;
  qp::DWORD flags;
  std::u16string units;
  int length;
  int dstSize;
  int r;
  std::string bytes;
  qp::DWORD error;
};

// Under 932 with no flags this gives 10 bytes: 5C for the yen sign, 81 61 and 81 60 for U+2225 and
// U+FF5E, e for U+00E9, and one default byte each for U+203E, U+301C, U+2212 and U+2014; with
// length -1 the terminator makes 11.
const std::u16string kBestFitSample = u"\u00A5\u203E\u2225\u301C\uFF5E\u2212\u2014\u00E9";

TEST(WideCharToMultiByte, ObservedCases) {
  // The UTF-8 composite-check row expects the reference platform's ERROR_INVALID_FLAGS, so the
  // test is skipped where the call accepts that flag.
  QUORNEL_SKIP_UNDER_WINE("Wine 8 accepts WC_COMPOSITECHECK for code page 65001; Windows refuses it for UTF-8 with 1004");
  const EncodeCase cases[] = {
      {"U+3099 alone has no mapping", 932, 0, u"\u304B\u3099", kWhole, 64, 3, "\x82\xA9?", 0},
      {"composed to ga first", 932, qp::WC_COMPOSITECHECK, u"\u304B\u3099", kWhole, 64, 2, "\x82\xAA", 0},
      {"no precomposed form: separately", 932, qp::WC_COMPOSITECHECK, u"\u30AB\u309A", kWhole, 64, 3, "\x83\x4A?", 0},
      {"composed, then best fit e-acute to e", 932, qp::WC_COMPOSITECHECK, u"e\u0301", kWhole, 64, 1, "e", 0},
      {"combining acute alone", 932, 0, u"e\u0301", kWhole, 64, 2, "e?", 0},
      {"each half of a pair alone", 932, 0, u"\U0001F600", kWhole, 64, 2, "??", 0},
      {"lone high surrogate", 932, 0, u"\xD800", kWhole, 64, 1, "?", 0},
      {"best fit and default characters", 932, 0, kBestFitSample, kWhole, 64, 10, "\x5C?\x81\x61?\x81\x60??e", 0},
      {"length -1 includes the terminator", 932, 0, u"ab", -1, 64, 3, std::string("ab\0", 3), 0},
      {"length 0", 932, 0, u"ab", 0, 64, 0, "", qp::ERROR_INVALID_PARAMETER},
      {"destination too small", 932, 0, kBestFitSample, kWhole, 1, 0, "", qp::ERROR_INSUFFICIENT_BUFFER},
      {"size query counts the terminator", 932, 0, kBestFitSample, -1, kNoBuffer, 11, "", 0},
      {"1252 composes e-acute", 1252, qp::WC_COMPOSITECHECK, u"e\u0301", kWhole, 64, 1, "\xE9", 0},
      {"1252 best-fits the acute accent", 1252, 0, u"e\u0301", kWhole, 64, 2, "e\xB4", 0},
      {"UTF-8 unpaired surrogates", 65001, 0, u"A\xD800" u"B\xDC00", kWhole, 64, 8, "A\xEF\xBF\xBD" "B\xEF\xBF\xBD", 0},
      {"UTF-8 strict", 65001, qp::WC_ERR_INVALID_CHARS, u"A\xD800", kWhole, 64, 0, "", qp::ERROR_NO_UNICODE_TRANSLATION},
      {"UTF-8 knows no composite check", 65001, qp::WC_COMPOSITECHECK, u"a", kWhole, 64, 0, "", qp::ERROR_INVALID_FLAGS},
      {"discard the mark that does not compose", 932, qp::WC_COMPOSITECHECK | qp::WC_DISCARDNS, u"\u30AB\u309A", kWhole, 64, 2, "\x83\x4A", 0},
      {"default character for the pair", 932, qp::WC_COMPOSITECHECK | qp::WC_DEFAULTCHAR, u"\u30AB\u309Aa", kWhole, 64, 2, "?a", 0},
      {"explicit separate characters", 932, qp::WC_COMPOSITECHECK | qp::WC_SEPCHARS, u"\u30AB\u309A", kWhole, 64, 3, "\x83\x4A?", 0},
      {"two composite modes at once", 932, qp::WC_COMPOSITECHECK | qp::WC_DISCARDNS | qp::WC_SEPCHARS, u"a", kWhole, 64, 0, "", qp::ERROR_INVALID_FLAGS},
      {"WC_ERR_INVALID_CHARS is for UTF-8 only", 932, qp::WC_ERR_INVALID_CHARS, u"a", kWhole, 64, 0, "", qp::ERROR_INVALID_FLAGS},
      {"no best fit: yen sign", 932, qp::WC_NO_BEST_FIT_CHARS, u"\u00A5\u2225", kWhole, 64, 3, "?\x81\x61", 0},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.why);
    // Same length resolution as the decoding test: kWhole becomes units.size(), and -1 or 0 reach
    // the call unchanged.
    const int length = c.length == kWhole ? static_cast<int>(c.units.size()) : c.length;
    const Result8 got = ToBytes(c.cp, c.flags, c.units, length, c.dstSize);
    EXPECT_EQ(got.r, c.r);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(got.error, c.error);
  }
}

TEST(WideCharToMultiByte, DefaultCharacterAndUsedFlag) {
  QUORNEL_SKIP_UNDER_WINE("Wine 8 accepts a used-default flag or a default character for code page 65001; Windows refuses both with 87");
  // A null defaultChar means the code page's own default, which the second row expects to come out
  // as "?".
  struct Case {
    const char* why;
    std::u16string units;
    const char* defaultChar;
    std::string bytes;
    qp::BOOL used;
  } const cases[] = {
      {"mapped text leaves the flag false", u"a\u3042", nullptr, "a\x82\xA0", qp::FALSE_},
      {"the code page's default", u"\u301C", nullptr, "?", qp::TRUE_},
      {"the caller's single-byte default", u"a\u301C", "*", "a*", qp::TRUE_},
      {"a two-byte default starting with a lead byte", u"\u301C", "\x81\x45", "\x81\x45", qp::TRUE_},
      {"best fit is not the default", u"\u00E9", "*", "e", qp::FALSE_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    qp::BOOL used = 7;  // neither value: the call must set it
    // Every row converts under 932 with no flags, an explicit length and a 64-byte buffer, so only
    // the input and the caller's default vary.
    const Result8 got = ToBytes(932, 0, c.units, static_cast<int>(c.units.size()), 64, c.defaultChar, &used);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(used, c.used);
  }
  // UTF-8 has no default character to take or report.
  qp::BOOL used = 0;
  // For UTF-8 a non-null used pointer alone is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(ToBytes(65001, 0, u"a", 1, 64, nullptr, &used).error, qp::ERROR_INVALID_PARAMETER);
  // A caller's default character alone, with no used pointer, is refused the same way, so each
  // argument is checked by itself.
  EXPECT_EQ(ToBytes(65001, 0, u"a", 1, 64, "?", nullptr).error, qp::ERROR_INVALID_PARAMETER);
}

// A double-byte character must not be split over the end of the buffer, and
// the exact size must suffice; both directions, every size up to the need.
TEST(ConversionBuffers, EverySizeUpToTheNeed) {
  // Under 932 these five characters take 1+2+1+2+2 = 8 bytes, and length -1 adds the terminator
  // for the 9 checked below.
  const std::u16string text = u"a\u3042b\u30FC\u3044";
  const int needBytes = qp::WideCharToMultiByte(932, 0, text.data(), -1, nullptr, 0, nullptr, nullptr);
  ASSERT_EQ(needBytes, 9);
  // Every size below 9 must fail outright with 0 and ERROR_INSUFFICIENT_BUFFER rather than return
  // a partial count; size 2, for example, would cut the first double-byte character after its lead
  // byte.
  for (int size = 1; size <= needBytes; ++size) {
    const Result8 got = ToBytes(932, 0, text, -1, size);
    EXPECT_EQ(got.r, size == needBytes ? needBytes : 0) << size;
    EXPECT_EQ(got.error, size == needBytes ? qp::ERROR_SUCCESS : qp::ERROR_INSUFFICIENT_BUFFER) << size;
  }
  // The default 64-byte buffer with length -1 keeps the zero terminator, so the decoding calls
  // below can stop at it.
  const std::string bytes = ToBytes(932, 0, text, -1).bytes;
  const int needUnits = qp::MultiByteToWideChar(932, 0, bytes.data(), -1, nullptr, 0);
  // Five characters plus the terminator: each double-byte pair decodes to one unit.
  ASSERT_EQ(needUnits, 6);
  for (int size = 1; size <= needUnits; ++size) {
    const Result16 got = ToWide(932, 0, bytes, -1, size);
    EXPECT_EQ(got.r, size == needUnits ? needUnits : 0) << size;
  }
  // The round trip must give back the text with its terminator appended.
  EXPECT_EQ(ToWide(932, 0, bytes, -1).units, text + u'\0');
}

// Long texts take the stretch-at-a-time paths: ASCII 16 units at a time and
// writes without a bounds check while the buffer has room. A pair that
// composes must still compose wherever it falls against those stretches,
// and a buffer one short must still fail cleanly at every size.
TEST(ConversionBuffers, LongTextsAsShortOnes) {
  const std::u16string pad(40, u'x');
  // Three pairs or runs that compose under WC_COMPOSITECHECK, the last with a second mark after
  // the first.
  for (const std::u16string& middle : {std::u16string(u"A\u0300"), std::u16string(u"\u304B\u3099"),
                                       std::u16string(u"e\u0301\u0301")}) {
    // The middle converted on its own is the reference; the x units around it never compose with
    // it, so its bytes must not change with position.
    const std::string alone = ToBytes(932, qp::WC_COMPOSITECHECK, middle, static_cast<int>(middle.size())).bytes;
    for (std::size_t at = 0; at <= 40; ++at) {
      // Always 80 x units around the middle, at of them before it; at = 16 puts the middle exactly
      // at the start of the second 16-unit stretch.
      const std::u16string text = pad.substr(0, at) + middle + pad + pad.substr(at);
      const std::string expected = std::string(at, 'x') + alone + std::string(80 - at, 'x');
      // 256 bytes leave room for 80 x bytes plus the middle's few bytes, so only composition is
      // under test here.
      EXPECT_EQ(ToBytes(932, qp::WC_COMPOSITECHECK, text, static_cast<int>(text.size()), 256).bytes, expected)
          << at;
    }
  }
  // Without composition each unit is a lookup, 16 a step: an unmappable one
  // anywhere among them still gives the default and sets the flag.
  for (std::size_t at = 0; at <= 40; at += 5) {
    // U+3042 maps to the two bytes 82 A0 and U+301C has no mapping, so it becomes the default "?";
    // at steps 0, 5, ... 40 to shift the pair across stretch boundaries.
    const std::u16string text = pad.substr(0, at) + u"\u3042\u301C" + pad;
    // Starts false so a true result can only come from the call.
    qp::BOOL used = qp::FALSE_;
    const Result8 got = ToBytes(932, 0, text, static_cast<int>(text.size()), 256, nullptr, &used);
    EXPECT_EQ(got.bytes, std::string(at, 'x') + "\x82\xA0?" + std::string(40, 'x')) << at;
    EXPECT_EQ(used, qp::TRUE_) << at;
  }
  std::u16string mixed;
  // Six copies of a sentence mixing ASCII runs with double-byte characters, long enough for the
  // stretch paths and short of the 16-unit alignment at varied points.
  for (int k = 0; k < 6; ++k) mixed += u"the quick brown fox \u3042\u30FC\uFF76 jumps\uFF5E";
  const int needBytes = qp::WideCharToMultiByte(932, 0, mixed.data(), -1, nullptr, 0, nullptr, nullptr);
  // The buffer is exactly the size the query reported, terminator included.
  const std::string whole = ToBytes(932, 0, mixed, -1, needBytes).bytes;
  ASSERT_EQ(static_cast<int>(whole.size()), needBytes);
  const int needUnits = qp::MultiByteToWideChar(932, 0, whole.data(), -1, nullptr, 0);
  EXPECT_EQ(ToWide(932, 0, whole, -1, needUnits).units, mixed + u'\0');
  // Every size short of the need must fail with 0, whatever stretch the end of the buffer falls
  // in.
  for (int size = 1; size < needBytes; ++size) {
    const Result8 got = ToBytes(932, 0, mixed, -1, size);
    EXPECT_EQ(got.r, 0) << size;
    EXPECT_EQ(got.error, qp::ERROR_INSUFFICIENT_BUFFER) << size;
  }
  // Decoding gets the same check; only the error is compared, since GuardedBuffer already catches
  // any write past the end.
  for (int size = 1; size < needUnits; ++size) {
    EXPECT_EQ(ToWide(932, 0, whole, -1, size).error, qp::ERROR_INSUFFICIENT_BUFFER) << size;
  }
}

// Under WC_COMPOSITECHECK, stretches of 16 units that no combining mark
// follows go as without the check (by blocks); text made of pieces that
// each compose on their own gives the pieces' bytes in a row, on both paths.
TEST(ConversionBuffers, CompositeCheckByBlocksEqualsPieceByPiece) {
  // No piece begins with a combining mark, so nothing composes across a join and the whole text
  // must give the pieces' bytes in order.
  const std::u16string pieces[] = {u"a", u"\u3042", u"\u6F22", u"\u304B\u3099", u"e\u0301",
                                   u"\u30AB\u309A", u"\u30FC", u"\uFF76\uFF9E", u"\u301C",
                                   u"A\u0300", u"\U0001F600"};
  // A fixed seed, so a failing round repeats on every run.
  std::mt19937 rng(31);
  for (const qp::UINT cp : {932u, 1252u}) {
    for (int round = 0; round < 30; ++round) {
      std::u16string text;
      std::string expected;
      // Stops once the text reaches 200 units, so it may run past 200 by up to the last piece's
      // length.
      while (text.size() < 200) {
        const std::u16string& piece = pieces[rng() % std::size(pieces)];
        text += piece;
        // Each piece is converted alone under the same flag to build the expected bytes.
        expected += ToBytes(cp, qp::WC_COMPOSITECHECK, piece, static_cast<int>(piece.size())).bytes;
      }
      // Each text is converted at both SIMD levels; the level object lives only for this
      // iteration's call.
      for (const bool avx512 : {true, false}) {
        const quornel::testing::ScopedSimdLevel level(avx512 ? qp::SimdLevel::kAvx512
                                                             : qp::SimdLevel::kAvx2);
        // 1024 bytes is far above the most a text of about 200 units can need under either code
        // page.
        const Result8 got = ToBytes(cp, qp::WC_COMPOSITECHECK, text, static_cast<int>(text.size()), 1024);
        ASSERT_EQ(got.bytes, expected)
            << "code page " << cp << ", round " << round << ", AVX-512 " << avx512;
      }
    }
  }
}

// The AVX-512 path of byte-table encoding against the scalar loop: random
// text of every kind (ASCII runs, characters each table lacks, best fits,
// surrogates) in every vendor table, the same bytes and the same flag.
TEST(ConversionBuffers, Avx512TableEncodingEqualsTheScalarLoop) {
  // Units the byte tables treat differently: ASCII, characters some tables lack, best-fit sources,
  // both surrogate halves alone, U+FFFF and the euro sign.
  const char16_t sample[] = {u'a', u' ', u'\n', 0x00E9, 0x00A5, 0x0E01, 0x3042, 0x30A2, 0x4E00,
                             0x6F22, 0x9FA5, 0xAC00, 0xFF5E, 0xFF76, 0x301C, 0x2212, 0xD800,
                             0xDC00, 0xFFFF, 0x20AC};
  // A fixed seed, so each code page sees the same random texts on every run.
  std::mt19937 rng(21);
  for (const qp::UINT cp : {932u, 936u, 949u, 950u, 1361u, 874u, 1250u, 1252u, 1258u}) {
    for (int round = 0; round < 20; ++round) {
      std::u16string text;
      // Between 64 and 363 units, and an ASCII run of up to 39 may carry the text past that.
      const std::size_t length = 64 + rng() % 300;
      while (text.size() < length) {
        if (rng() % 4 == 0) {
          text.append(rng() % 40, u'x');  // an ASCII run
        } else {
          text += sample[rng() % std::size(sample)];
        }
      }
      qp::BOOL usedAvx512 = qp::FALSE_, usedScalar = qp::FALSE_;
      // The first call runs at whatever level is current; only the second one is forced to kAvx2.
      const Result8 avx512 =
          ToBytes(cp, 0, text, static_cast<int>(text.size()), 2048, nullptr, &usedAvx512);
      // Declared outside the block so the result outlives the level object.
      Result8 scalar;
      {
        const quornel::testing::ScopedSimdLevel level(qp::SimdLevel::kAvx2);
        scalar = ToBytes(cp, 0, text, static_cast<int>(text.size()), 2048, nullptr, &usedScalar);
      }
      // The bytes and the used-default flag must both match, so the wide path may not skip the
      // flag when it meets an unmappable unit.
      ASSERT_EQ(avx512.bytes, scalar.bytes) << "code page " << cp << ", round " << round;
      ASSERT_EQ(usedAvx512, usedScalar) << "code page " << cp << ", round " << round;
    }
  }
}

TEST(ConversionBuffers, BadArguments) {
  // The aliasing rows below expect the reference platform's ERROR_INVALID_PARAMETER, so the test
  // is skipped where the call converts instead.
  QUORNEL_SKIP_UNDER_WINE("Wine 8 converts when the source is the destination; Windows refuses it with 87");
  // Zero-padded so the unit array has room for four units, the size the mb calls offer.
  char16_t units[4] = {u'a', u'b', 0, 0};
  char bytes[8] = "ab";
  // Clears the last error first and returns the result with the error, so each call compares in
  // one step against invalid.
  const auto mb = [](const char* src, int srcLength, char16_t* dst, int dstLength) {
    qp::SetLastError(0);
    const int r = qp::MultiByteToWideChar(932, 0, src, srcLength, dst, dstLength);
    return std::pair(r, qp::GetLastError());
  };
  const auto wc = [](const char16_t* src, int srcLength, char* dst, int dstLength) {
    qp::SetLastError(0);
    const int r = qp::WideCharToMultiByte(932, 0, src, srcLength, dst, dstLength, nullptr, nullptr);
    return std::pair(r, qp::GetLastError());
  };
  // The expected outcome of every call here: return 0 with ERROR_INVALID_PARAMETER.
  const auto invalid = std::pair(0, qp::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(mb(nullptr, 2, units, 4), invalid);
  EXPECT_EQ(mb(bytes, 2, nullptr, 4), invalid) << "no destination but a size";
  EXPECT_EQ(mb(bytes, 2, units, -1), invalid);
  // Source and destination are the same bytes array, seen through a char16_t pointer.
  EXPECT_EQ(mb(bytes, 2, reinterpret_cast<char16_t*>(bytes), 4), invalid) << "source is destination";
  EXPECT_EQ(wc(nullptr, 2, bytes, 8), invalid);
  EXPECT_EQ(wc(units, 2, nullptr, 8), invalid);
  EXPECT_EQ(wc(units, 2, bytes, -1), invalid);
  // The same aliasing for encoding, with the units array used as the byte destination.
  EXPECT_EQ(wc(units, 2, reinterpret_cast<char*>(units), 8), invalid);
}

TEST(GetCPInfo, ObservedCases) {
  struct Case {
    qp::UINT cp;
    qp::UINT maxCharSize;
    // Lead bytes as range bounds in pairs: 932 has the ranges 81 to 9F and E0 to FC; code pages
    // with none list nothing.
    std::vector<qp::BYTE> leadBytes;
  } const cases[] = {
      {932, 2, {0x81, 0x9F, 0xE0, 0xFC}},
      {936, 2, {0x81, 0xFE}},
      {949, 2, {0x81, 0xFE}},
      {950, 2, {0x81, 0xFE}},
      {1361, 2, {0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9}},
      {1252, 1, {}},
      {65001, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    qp::CPINFO info;
    // Fills the struct with 0xCC so any field the call leaves unwritten shows up in the checks
    // below.
    std::memset(&info, 0xCC, sizeof info);
    qp::SetLastError(0xDEAD);
    ASSERT_EQ(qp::GetCPInfo(c.cp, &info), qp::TRUE_);
    EXPECT_EQ(qp::GetLastError(), qp::ERROR_SUCCESS);
    EXPECT_EQ(info.MaxCharSize, c.maxCharSize);
    // The default character is "?" followed by a zero byte for every code page listed, UTF-8
    // included.
    EXPECT_EQ(info.DefaultChar[0], 0x3F);
    EXPECT_EQ(info.DefaultChar[1], 0);
    std::vector<qp::BYTE> lead = c.leadBytes;
    // The unused part of LeadByte must be zeros, which ends the list of range pairs.
    lead.resize(qp::MAX_LEADBYTES, 0);
    EXPECT_EQ(std::vector<qp::BYTE>(info.LeadByte, info.LeadByte + qp::MAX_LEADBYTES), lead);
  }
  qp::CPINFO info{};
  // An unknown code page fails with ERROR_INVALID_PARAMETER, the same error MakeDecoder reports
  // for it.
  EXPECT_EQ(qp::GetCPInfo(12345, &info), qp::FALSE_);
  EXPECT_EQ(qp::GetLastError(), qp::ERROR_INVALID_PARAMETER);
  // A null CPINFO pointer fails as well; its last error is not checked.
  EXPECT_EQ(qp::GetCPInfo(932, nullptr), qp::FALSE_);
}

TEST(GetCPInfo, AnsiCodePageStandsForGetAcp) {
  qp::CPINFO viaAcp{}, direct{};
  // If the ANSI code page is one the calls do not know, CP_ACP must fail too.
  const bool known = qp::GetCPInfo(qp::GetACP(), &direct);
  ASSERT_EQ(qp::GetCPInfo(qp::CP_ACP, &viaAcp), known ? qp::TRUE_ : qp::FALSE_);
  if (known) {
    // When both succeed, the two structs must agree byte for byte.
    EXPECT_EQ(std::memcmp(&viaAcp, &direct, sizeof direct), 0);
  }
}

}  // namespace
