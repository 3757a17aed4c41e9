// A program written against the chief header alone and linked to the plug-in
// module by its path, as a program outside the project would be: one routine
// of each family, and the exported defaults. It prints what it got and exits
// non-zero on the first wrong answer.
#include <cstdio>
#include <string>

#include "textunits/TextUnits.h"

namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
  std::printf("%-28s %s\n", what, ok ? "ok" : "WRONG");
  if (!ok) ++failures;
}

}  // namespace

int main() {
  Expect(DefaultAnsiCodePage == 932, "DefaultAnsiCodePage");
  Expect(UTF16ToUTF32(u"\xD842\xDF9F") == UCS4String{0x20B9F, 0}, "UTF16ToUTF32");
  Expect(TuMappingFix_JISX0213ToJISX0208(u"\x525D") == u"\x5265", "TuMappingFix");
  WideString nfc;
  Expect(TuNormalize(u"\x304B\x3099", nfc, NormalizationC) && nfc == u"\x304C", "TuNormalize");
  Expect(TuGetLeadBytes(932).Contains(0x82) && !TuGetLeadBytes(932).Contains(0x41), "TuGetLeadBytes");
  const ByteString sjis("\x61\x82\xA0\x62", 932);
  Expect(TuElementType(sjis, 3) == etTrail, "TuElementType");
  Expect(TuCharToElementIndex(sjis, 3) == 4, "TuCharToElementIndex");
  Expect(TuCopy(sjis, 2, 1).bytes() == "\x82\xA0", "TuCopy");
  Expect(TuReverseString(std::u16string(u"a\xD83D\xDE00")) == u"\xD83D\xDE00" u"a", "TuReverseString");
  Expect(TuStringWidth(u"a\x3042", false) == 3, "TuStringWidth");
  Expect(TuStrConv(u"\x30AB", 0x100000, 0x0411) == u"\x304B", "TuStrConv");
  Expect(TuEastAsianWidth(0x3000) == eawFullwidth, "TuEastAsianWidth");
  Expect(TuCombiningType(0x3099) == ctCombining, "TuCombiningType");
  Expect(TuLengthC(u"a\x0301" u"b") == 2, "TuLengthC");
  return failures == 0 ? 0 : 1;
}
