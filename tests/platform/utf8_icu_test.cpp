// Code page 65001 against ICU's UTF-8 converters: every scalar value, and
// random text with faults and lone surrogates anywhere.
#include <gtest/gtest.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/winapi.h"

namespace {

namespace qp = quornel::platform;

// Every scalar value through UTF-8 and back, against ICU's encoder.
TEST(Utf8, EveryScalarValueAgreesWithIcu) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    char16_t units[2];
    int32_t unitCount = 0;
    U16_APPEND_UNSAFE(units, unitCount, c);
    char expected[4];
    int32_t expectedLength = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(expected, sizeof expected, &expectedLength, reinterpret_cast<const UChar*>(units),
                unitCount, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    char bytes[4];
    const int n = qp::WideCharToMultiByte(65001, 0, units, unitCount, bytes, 4, nullptr, nullptr);
    ASSERT_EQ(std::string(bytes, n), std::string(expected, expectedLength)) << std::hex << static_cast<std::uint32_t>(c);
    char16_t back[2];
    ASSERT_EQ(qp::MultiByteToWideChar(65001, qp::MB_ERR_INVALID_CHARS, bytes, n, back, 2), unitCount);
    ASSERT_EQ(std::u16string(back, unitCount), std::u16string(units, unitCount)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

// Code page 65001 takes its runs from the kernel and the rest by its own
// rules, one U+FFFD per maximal ill-formed piece as ICU does: random text
// with a fault between any two characters, sized first, then converted,
// strictly, and into a buffer one short. (A lead followed by a trail out of
// its range is where the two part: there the lead and that trail make one
// U+FFFD, and ICU writes two; codepage_calls_test has those cases.)
TEST(Utf8CodePage, DecodesLikeIcuWithAFaultAnywhere) {
  const std::vector<std::string> pieces = {"a", "\xC3\xA9", "\xE3\x81\x82", "\xE3\x80\x82",
                                           "\xF0\xA0\xAE\x9F"};
  const std::vector<std::string> faults = {"\x80", "\xC0\x80", "\xF0\x9F\x98", "\xFF",
                                           "\xE3\x81", "\xC3", "\xF8\x88\x80\x80\x80"};
  std::mt19937 rng(65001);
  for (std::size_t count = 1; count <= 40; ++count) {
    std::vector<std::string> text;
    for (std::size_t k = 0; k < count; ++k) text.push_back(pieces[rng() % pieces.size()]);
    for (std::size_t at = 0; at <= count + 1; ++at) {
      std::string bytes;
      for (std::size_t k = 0; k <= count; ++k) {
        if (k == at) bytes += faults[(count + at) % faults.size()];
        if (k < count) bytes += text[k];
      }
      const bool clean = at > count;
      const int n = static_cast<int>(bytes.size());
      std::u16string icu(bytes.size() + 1, u'\0');
      int32_t icuLength = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF8WithSub(reinterpret_cast<UChar*>(icu.data()), static_cast<int32_t>(icu.size()),
                           &icuLength, bytes.data(), n, 0xFFFD, nullptr, &status);
      ASSERT_TRUE(U_SUCCESS(status));
      icu.resize(static_cast<std::size_t>(icuLength));
      std::u16string out(icu.size() + 8, u'\0');
      ASSERT_EQ(qp::MultiByteToWideChar(65001, 0, bytes.data(), n, nullptr, 0), icuLength);
      ASSERT_EQ(qp::MultiByteToWideChar(65001, 0, bytes.data(), n, out.data(), icuLength), icuLength);
      ASSERT_EQ(out.substr(0, icu.size()), icu) << "count " << count << " at " << at;
      EXPECT_EQ(qp::MultiByteToWideChar(65001, 0, bytes.data(), n, out.data(), icuLength - 1), 0);
      EXPECT_EQ(qp::GetLastError(), qp::ERROR_INSUFFICIENT_BUFFER);
      EXPECT_EQ(qp::MultiByteToWideChar(65001, qp::MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0),
                clean ? icuLength : 0);
    }
  }
}

// The way back: lone surrogates become U+FFFD, as ICU writes them.
TEST(Utf8CodePage, EncodesLikeIcuWithALoneSurrogateAnywhere) {
  const char16_t sample[] = {u'a', 0xE9, 0x3042, 0x6F22, 0xD842, 0xDF9F, 0xFF5E};
  std::mt19937 rng(65001);
  for (std::size_t length = 1; length <= 100; ++length) {
    std::u16string text;
    for (std::size_t k = 0; k < length; ++k) text += sample[rng() % std::size(sample)];
    const int n = static_cast<int>(text.size());
    std::string icu(3 * text.size() + 1, '\0');
    int32_t icuLength = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(icu.data(), static_cast<int32_t>(icu.size()), &icuLength,
                       reinterpret_cast<const UChar*>(text.data()), n, 0xFFFD, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    icu.resize(static_cast<std::size_t>(icuLength));
    std::string out(icu.size() + 8, '\0');
    ASSERT_EQ(qp::WideCharToMultiByte(65001, 0, text.data(), n, nullptr, 0, nullptr, nullptr), icuLength);
    ASSERT_EQ(qp::WideCharToMultiByte(65001, 0, text.data(), n, out.data(), icuLength, nullptr, nullptr),
              icuLength);
    ASSERT_EQ(out.substr(0, icu.size()), icu) << "length " << length;
    EXPECT_EQ(qp::WideCharToMultiByte(65001, 0, text.data(), n, out.data(), icuLength - 1, nullptr, nullptr), 0);
    EXPECT_EQ(qp::GetLastError(), qp::ERROR_INSUFFICIENT_BUFFER);
  }
}

}  // namespace
