// Every block loop of the platform layer, at every vector level this
// processor has, with its text ending just before an unreadable page: a loop
// that reads ahead of what it has proved is there dies here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/guard_page.h"
#include "common/simd_levels.h"
#include "platform/text_length.h"
#include "platform/utf8_kernel.h"
#include "platform/winapi.h"
#include "common/platform_differences.h"

namespace {

namespace qp = quornel::platform;
using quornel::testing::GuardedPage;
using quornel::testing::ScopedSimdLevel;
using quornel::testing::SimdLevelName;
using quornel::testing::SimdLevelsHere;

// The terminator at each of the last 48 units of the page, for texts that
// start at every even offset of a 64-byte line: the AVX2 scan read the 32
// bytes after an aligned block of 32 before testing it, into the next page.
TEST(GuardPage, TextLengthStopsAtTheTerminator) {
  GuardedPage page;
  const std::size_t units = page.PageSize() / 2;
  auto* all = reinterpret_cast<char16_t*>(page.Tail(page.PageSize()));
  for (const qp::SimdLevel level : SimdLevelsHere()) {
    const ScopedSimdLevel scoped(level);
    for (std::size_t start = 0; start < 32; ++start) {
      for (std::size_t back = 1; back <= 48; ++back) {
        std::fill(all, all + units, u'\x3042');
        all[units - back] = 0;
        ASSERT_EQ(qp::TextLength(all + start), units - back - start)
            << SimdLevelName(level) << ", start " << start << ", back " << back;
      }
    }
  }
}

// The length that also says whether the text is plain (no surrogate, no
// BMP noncharacter): the same length at every level, plain as the units
// before the terminator are, whatever stands after it, and never a read
// into the next page. A level whose scan does not tell says false.
TEST(GuardPage, TextLengthSaysWhetherTheTextIsPlain) {
  GuardedPage page;
  const std::size_t units = page.PageSize() / 2;
  auto* all = reinterpret_cast<char16_t*>(page.Tail(page.PageSize()));
  const char16_t unplain[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFDD0, 0xFDEF, 0xFFFE, 0xFFFF};
  const char16_t plain[] = {0xD7FF, 0xE000, 0xFDCF, 0xFDF0, 0xFFFD, 0x3042};
  for (const qp::SimdLevel level : SimdLevelsHere()) {
    const ScopedSimdLevel scoped(level);
    // Whether this level's scan tells at all.
    std::fill(all, all + units, u'\x3042');
    all[units - 1] = 0;
    bool tells = false;
    (void)qp::TextLength(all, tells);
    for (std::size_t start : {0, 1, 5, 31, 32, 33}) {
      for (std::size_t end : {start, start + 1, start + 31, start + 32, start + 33, start + 100, units - 1}) {
        for (std::size_t at : {start, start + 1, start + 31, start + 32, end - 1, end + 1}) {
          for (const bool bad : {false, true}) {
            std::fill(all, all + units, u'\x3042');
            const char16_t c = bad ? unplain[at % std::size(unplain)] : plain[at % std::size(plain)];
            if (at < units) all[at] = c;
            all[end] = 0;
            bool said = true;
            const std::size_t length = qp::TextLength(all + start, said);
            ASSERT_EQ(length, end - start) << SimdLevelName(level) << ", " << start << " to " << end;
            const bool expected = tells && !(bad && at >= start && at < end);
            ASSERT_EQ(said, expected) << SimdLevelName(level) << ", " << start << " to " << end << ", at " << at;
          }
        }
      }
    }
  }
}

// Every kernel path over runs that end with the page: ASCII, Japanese and
// mixed text, whole and cut inside a character.
TEST(GuardPage, Utf8KernelPathsStopAtTheEnd) {
  GuardedPage page;
  std::vector<const qp::Utf8KernelPath*> paths{&qp::Utf8KernelReference()};
  for (const qp::Utf8KernelPath& p : qp::Utf8KernelVectorPaths()) paths.push_back(&p);
  std::string text;
  std::u16string units;
  while (text.size() < 400 || units.size() < 400) {
    text += "ab\xE3\x81\x82" "c\xC3\xA9\xE6\xBC\xA2";  // ab あ c é 漢
    units += u"ab\u3042c\u00E9\u6F22";
  }
  std::vector<char16_t> decoded(text.size());
  std::vector<std::uint8_t> encoded(3 * units.size());
  for (const qp::Utf8KernelPath* path : paths) {
    for (std::size_t n = 0; n <= 300; ++n) {
      const auto* src = page.AtEnd(reinterpret_cast<const std::uint8_t*>(text.data()), n);
      const qp::Utf8Progress d = path->decode(src, n, decoded.data());
      const qp::Utf8Progress c = path->countDecoded(src, n);
      ASSERT_EQ(d.read, c.read) << path->name << ", " << n << " bytes";
      ASSERT_GE(d.read + 2, n) << path->name << ", " << n << " bytes";
      const char16_t* wide = page.AtEnd(units.data(), n);
      const qp::Utf8Progress e = path->encode(wide, n, encoded.data());
      ASSERT_EQ(e.read, n) << path->name << ", " << n << " units";
      ASSERT_EQ(path->countEncoded(wide, n).written, e.written) << path->name << ", " << n << " units";
    }
  }
}

// The code page calls take a text and its length; at every level, for the
// table code pages, UTF-8 and the stream ones, both ways.
TEST(GuardPage, CodePageCallsReadOnlyTheirInput) {
  GuardedPage page;
  std::u16string units;
  while (units.size() < 300) units += u"abc\u3042\u30A2\u6F22\uFF5E\u00E9 12";
  std::vector<char> bytes(4 * units.size() + 16);
  std::vector<char16_t> back(units.size() + 16);
  quornel::testing::MissingCodePages missing;
  for (const qp::SimdLevel level : SimdLevelsHere()) {
    const ScopedSimdLevel scoped(level);
    for (const qp::UINT cp : {932u, 1252u, 949u, 65001u, 51932u, 50220u}) {
      if (missing.Lacks(cp)) continue;
      for (std::size_t n = 0; n <= 200; n += (n < 80 ? 1 : 7)) {
        const char16_t* wide = page.AtEnd(units.data(), n);
        const int written = qp::WideCharToMultiByte(cp, 0, wide, static_cast<int>(n), bytes.data(),
                                                    static_cast<int>(bytes.size()), nullptr, nullptr);
        ASSERT_EQ(written == 0, n == 0) << SimdLevelName(level) << ", code page " << cp << ", " << n;
        const char* narrow = page.AtEnd(bytes.data(), static_cast<std::size_t>(written));
        const int read = qp::MultiByteToWideChar(cp, 0, narrow, written, back.data(),
                                                 static_cast<int>(back.size()));
        ASSERT_EQ(read == 0, n == 0) << SimdLevelName(level) << ", code page " << cp << ", " << n;
      }
    }
  }
  QUORNEL_SKIP_IF_CODE_PAGES_MISSING(missing);
}

}  // namespace
