// The generated character property tables number the East Asian width
// classes and the combining bit themselves, since they sit below the library
// and see none of its types. TEastAsianWidth and TCombiningType take the same
// ordinals, so that a byte or bit looked up in the tables becomes the
// library's value by a cast; the checks here hold the two numberings together
// for every file that reads the tables.
#pragma once

#include "tables/unicode/char_property_tables.h"
#include "textunits/types.h"

namespace textunits::detail {

template <class Table, class Library>
[[nodiscard]] constexpr bool SameOrdinal(Table table, Library library) {
  return static_cast<int>(table) == static_cast<int>(library);
}

static_assert(SameOrdinal(tables::WidthClass::kNeutral, eawNeutral) &&
                  SameOrdinal(tables::WidthClass::kFullwidth, eawFullwidth) &&
                  SameOrdinal(tables::WidthClass::kHalfwidth, eawHalfwidth) &&
                  SameOrdinal(tables::WidthClass::kWide, eawWide) &&
                  SameOrdinal(tables::WidthClass::kNarrow, eawNarrow) &&
                  SameOrdinal(tables::WidthClass::kAmbiguous, eawAmbiguous),
              "TEastAsianWidth numbers the classes as the width tables do");
static_assert(SameOrdinal(tables::CombiningBit::kBase, ctBase) &&
                  SameOrdinal(tables::CombiningBit::kCombining, ctCombining),
              "TCombiningType is the combining bit of the tables");

[[nodiscard]] constexpr TEastAsianWidth ToEastAsianWidth(tables::WidthClass c) {
  return static_cast<TEastAsianWidth>(c);
}

}  // namespace textunits::detail
