#include "platform/utf8_kernel.h"
#include "platform/utf8_rules.h"
#include "platform/winapi.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace qp = quornel::platform;

std::vector<const qp::Utf8KernelPath*> AllPaths() {
  std::vector<const qp::Utf8KernelPath*> paths{&qp::Utf8KernelReference()};
  for (const qp::Utf8KernelPath& p : qp::Utf8KernelVectorPaths()) paths.push_back(&p);
  return paths;
}

struct Decoded {
  qp::Utf8Progress progress;
  std::u16string units;
};

// Decodes into a buffer of exactly n units, so that AddressSanitizer sees a
// store past the room the kernel promises to keep to.
Decoded Decode(const qp::Utf8KernelPath& path, const std::string& bytes) {
  std::vector<char16_t> out(bytes.size());
  const auto* src = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const qp::Utf8Progress p = path.decode(src, bytes.size(), out.data());
  const qp::Utf8Progress counted = path.countDecoded(src, bytes.size());
  EXPECT_EQ(counted.read, p.read) << path.name;
  EXPECT_EQ(counted.written, p.written) << path.name;
  return {p, std::u16string(out.data(), p.written)};
}

struct Encoded {
  qp::Utf8Progress progress;
  std::string bytes;
};

Encoded Encode(const qp::Utf8KernelPath& path, const std::u16string& units) {
  std::vector<std::uint8_t> out(3 * units.size());
  const qp::Utf8Progress p = path.encode(units.data(), units.size(), out.data());
  const qp::Utf8Progress counted = path.countEncoded(units.data(), units.size());
  EXPECT_EQ(counted.read, p.read) << path.name;
  EXPECT_EQ(counted.written, p.written) << path.name;
  return {p, std::string(reinterpret_cast<const char*>(out.data()), p.written)};
}

// Where a run stops, behind every length of ASCII prefix up to 40 and with
// text after, so that each case falls at every place in a vector window.
TEST(Utf8Kernel, DecodeStopsWhereTheRulesSay) {
  struct Row {
    std::string bytes;
    std::size_t read;  // of `bytes`
    std::u16string units;
    const char* why;
  };
  const Row rows[] = {
      {"a\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", 11, u"a\u0080\u07FF\u0800\uFFFF", "edges taken"},
      {"\xE3\x81\x82\xEC\x9F\xBF\xEE\x80\x80", 9, u"\u3042\uC7FF\uE000", "next to the surrogates"},
      {"\xC0\x80", 0, u"", "overlong two bytes"},
      {"\xC1\xBF", 0, u"", "overlong two bytes"},
      {"\xE0\x9F\xBF", 0, u"", "overlong three bytes"},
      {"\xED\xA0\x80", 0, u"", "a surrogate"},
      {"\xED\xBF\xBF", 0, u"", "a surrogate"},
      {"\xF0\x9F\x98\x80", 0, u"", "four bytes"},
      {"\xF4\x8F\xBF\xBF", 0, u"", "four bytes"},
      {"\xF8\xFF\xFE", 0, u"", "no sequence has them"},
      {"\x80", 0, u"", "a stray trail"},
      {"\xE3\x81\xE3\x81\x82", 0, u"", "a trail missing"},
      {"\xC3\xE3\x81\x82", 0, u"", "a trail missing"},
      {"\xC3\xA9\x80", 2, u"\u00E9", "one trail too many"},
      {"\xE3\x81\x82\x82", 3, u"\u3042", "one trail too many"},
      {std::string("\x7F\xE3\x81\x82\0", 5), 5, std::u16string(u"\x7F\u3042\0", 3), "zero is ASCII"},
  };
  for (const Row& row : rows) {
    for (std::size_t prefix = 0; prefix <= 40; ++prefix) {
      for (const std::string& suffix : {std::string(), std::string(40, 'z')}) {
        const std::string bytes = std::string(prefix, 'a') + row.bytes + suffix;
        const bool whole = row.read == row.bytes.size();
        const std::size_t read = prefix + row.read + (whole ? suffix.size() : 0);
        const std::u16string units =
            std::u16string(prefix, u'a') + row.units + (whole ? std::u16string(suffix.size(), u'z') : u"");
        for (const qp::Utf8KernelPath* path : AllPaths()) {
          const Decoded d = Decode(*path, bytes);
          ASSERT_EQ(d.progress.read, read) << path->name << ": " << row.why << ", prefix " << prefix;
          ASSERT_EQ(d.units, units) << path->name << ": " << row.why << ", prefix " << prefix;
        }
      }
    }
  }
}

// The reference keeps a loop of its own, the fast path where there is no
// vector one, so it is held to the shared rules here: over every input of up
// to three bytes its run is the rules' one- to three-byte sequences, read
// until the first that is not one.
TEST(Utf8Kernel, ReferenceRunsAreTheRulesShortSequences) {
  const qp::Utf8KernelPath& reference = qp::Utf8KernelReference();
  std::uint64_t faults = 0;
  const auto check = [&](const std::uint8_t* s, std::size_t n) {
    char16_t want[3], got[3];
    std::size_t read = 0, written = 0;
    while (read < n) {
      const qp::Utf8Sequence sequence = qp::ReadUtf8Sequence(s + read, n - read);
      if (!sequence.WellFormed() || sequence.length == 4) break;
      want[written++] = static_cast<char16_t>(sequence.value);
      read += sequence.length;
    }
    const qp::Utf8Progress p = reference.decode(s, n, got);
    if (p.read == read && p.written == written &&
        std::u16string_view(got, p.written) == std::u16string_view(want, written)) {
      return;
    }
    if (++faults <= 10) {
      std::string shown;
      for (std::size_t k = 0; k < n; ++k) shown += ' ' + std::to_string(s[k]);
      ADD_FAILURE() << "bytes" << shown << ": read " << p.read << ", the rules " << read;
    }
  };
  for (std::uint32_t v = 0; v < 0x1000000; ++v) {
    const std::uint8_t s[] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v)};
    check(s, 3);
    if ((v & 0xFFFF) == 0) check(s, 1);
    if ((v & 0xFF) == 0) check(s, 2);
  }
  EXPECT_EQ(faults, 0u);
}

TEST(Utf8Kernel, DecodeCutByTheEndStopsBeforeTheCut) {
  const std::string text = "\xE3\x81\x82\xC3\xA9";
  for (std::size_t length = 0; length <= 64; ++length) {
    std::string bytes(length, 'a');
    bytes += text;
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
      const std::string piece = bytes.substr(0, length + cut);
      const std::size_t whole = cut >= 3 ? 3 : 0;  // the first character complete
      for (const qp::Utf8KernelPath* path : AllPaths()) {
        EXPECT_EQ(Decode(*path, piece).progress.read, length + whole) << path->name;
      }
    }
  }
}

// Random Japanese-like text of every length up to 130 bytes, with a fault
// planted at every position: each vector path against the reference.
TEST(Utf8Kernel, VectorPathsAgreeWithTheReferenceWithAFaultAnywhere) {
  const std::vector<std::string> pieces = {"a", "\n", "\xC3\xA9", "\xE3\x81\x82", "\xE6\xBC\xA2",
                                           "\xE3\x80\x82", "\xEF\xBD\x9E", "\xD0\x96"};
  const std::vector<std::string> faults = {"\x80", "\xBF", "\xC0\x80", "\xC1", "\xF0\x9F\x98\x80",
                                           "\xFF", "\xE0\x80\x80", "\xED\xA0\x80", "\xE3\x81",
                                           "\xC3", "\xF4\x90\x80\x80", std::string(1, '\0')};
  std::mt19937 rng(16);
  for (std::size_t length = 0; length <= 130; ++length) {
    std::string text;
    while (text.size() < length) text += pieces[rng() % pieces.size()];
    text.resize(length);  // may cut a character: the end is a stop too
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const std::string bytes = text.substr(0, at) + faults[(at + length) % faults.size()] + text.substr(at);
      const Decoded expected = Decode(qp::Utf8KernelReference(), bytes);
      for (const qp::Utf8KernelPath& path : qp::Utf8KernelVectorPaths()) {
        const Decoded d = Decode(path, bytes);
        ASSERT_EQ(d.progress.read, expected.progress.read) << path.name << " length " << length << " at " << at;
        ASSERT_EQ(d.units, expected.units) << path.name << " length " << length << " at " << at;
      }
    }
  }
}

// Every path against UTF-8 written out here, for random text of every
// length up to 70 units, whole and with a surrogate planted anywhere.
TEST(Utf8Kernel, EncodeWritesUtf8AndStopsAtSurrogates) {
  const char16_t sample[] = {u'a', u'\n', 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x3042, 0x6F22,
                             0xD7FF, 0xE000, 0xFF5E, 0xFFFF};
  const char16_t surrogates[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF};
  std::mt19937 rng(8);
  for (std::size_t length = 0; length <= 70; ++length) {
    std::u16string text;
    std::string expected;
    std::vector<std::size_t> offsets{0};  // bytes of the first k units
    for (std::size_t k = 0; k < length; ++k) {
      const char16_t u = sample[rng() % std::size(sample)];
      text += u;
      if (u < 0x80) {
        expected += static_cast<char>(u);
      } else if (u < 0x800) {
        expected += {static_cast<char>(0xC0 | u >> 6), static_cast<char>(0x80 | (u & 0x3F))};
      } else {
        expected += {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
                     static_cast<char>(0x80 | (u & 0x3F))};
      }
      offsets.push_back(expected.size());
    }
    for (const qp::Utf8KernelPath* path : AllPaths()) {
      const Encoded whole = Encode(*path, text);
      ASSERT_EQ(whole.progress.read, length) << path->name;
      ASSERT_EQ(whole.bytes, expected) << path->name << " length " << length;
      for (std::size_t at = 0; at <= length; ++at) {
        std::u16string units = text;
        units.insert(at, 1, surrogates[at % std::size(surrogates)]);
        const Encoded e = Encode(*path, units);
        ASSERT_EQ(e.progress.read, at) << path->name << " length " << length;
        ASSERT_EQ(e.bytes, expected.substr(0, offsets[at])) << path->name << " length " << length;
      }
    }
  }
}

}  // namespace
