// The web build's character-name table (tables/names/, read by
// platform/web/character_names.cpp), compiled natively and held to ICU's
// names, which the POSIX backend's CharacterName gives.
#include "platform/web/character_names.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>  // U_UNICODE_VERSION

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/unicode_properties.h"
#include "tables/names/character_name_table.h"

namespace quornel::platform {
namespace {

// One of each way a name is made, so that a reader sees what the table
// answers; the test below checks every code point.
TEST(TableCharacterName, EachKindOfName) {
  struct Case {
    char32_t c;
    std::string_view name;
    const char* why;
  };
  constexpr Case kCases[] = {
      {0x301C, "WAVE DASH", "a stored name (CP932's 0x8160)"},
      {0x1F600, "GRINNING FACE", "a stored name beyond the BMP"},
      {0x0007, "<control-0007>", "a control: ICU's label, not its Unicode 1.0 name BELL"},
      {0x4E00, "CJK UNIFIED IDEOGRAPH-4E00", "an ideograph: named by its code point"},
      {0x20000, "CJK UNIFIED IDEOGRAPH-20000", "five hex digits"},
      {0xAC00, "HANGUL SYLLABLE GA", "the first syllable, from its jamo"},
      {0xC544, "HANGUL SYLLABLE A", "the silent leading consonant has an empty short name"},
      {0xD7A3, "HANGUL SYLLABLE HIH", "the last syllable: each jamo list's last entry"},
      {0xE000, "<private use area-E000>", "private use: a label"},
      {0x0378, "<unassigned-0378>", "a gap among the Greek letters"},
      {0xDC00, "<trail surrogate-DC00>", "a surrogate: a label"},
      {0x10FFFF, "<noncharacter-10FFFF>", "the last code point, six hex digits"},
      {0x110000, "", "past the code space"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(web::TableCharacterName(k.c), k.name);
  }
}

TEST(TableCharacterName, EveryCodePointAsIcuNamesIt) {
  const std::string_view table = names::kUnicodeVersion;
  if (table != U_UNICODE_VERSION) {
    GTEST_SKIP() << "the name table holds Unicode " << table << "'s names, but this ICU has Unicode "
                 << U_UNICODE_VERSION << "; rebuild it as tables/names/README.md says";
  }
  std::size_t differing = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const std::string icu = CharacterName(c);
    const std::string from_table = web::TableCharacterName(c);
    if (from_table != icu && ++differing <= 10) {
      ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << ": the table says \""
                    << from_table << "\", ICU \"" << icu << '"';
    }
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace quornel::platform
