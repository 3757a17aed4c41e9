#include "platform/posix/codepage_registry.h"

#include "platform/posix/built_tables.h"
#include "platform/posix/stream_codecs.h"

namespace quornel::platform::detail {
namespace {

bool IsStream(UINT codePage) {
  switch (codePage) {
    case CP_UTF7:
    case 50220:
    case 50221:
    case 50222:
      return true;
    case 52936:
    case 54936:
      return HasNamedConverters();
    default:
      return false;
  }
}

constexpr DWORD kTableDecodeFlags =
    MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD kCompositeModes = WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR;
constexpr DWORD kTableEncodeFlags = WC_COMPOSITECHECK | kCompositeModes | WC_NO_BEST_FIT_CHARS;

}  // namespace

ResolvedCodePage ResolveCodePage(UINT codePage) {
  if (codePage == CP_ACP) codePage = GetACP();
  else if (codePage == CP_OEMCP) codePage = GetOEMCP();
  if (codePage == CP_UTF8) return {ResolvedCodePage::kUtf8, nullptr, codePage, true};
  if (IsStream(codePage)) return {ResolvedCodePage::kStream, nullptr, codePage, true};
  if (const codepages::CodePageTable* table = codepages::FindCodePageTable(codePage)) {
    return {ResolvedCodePage::kTable, table, codePage, false};
  }
  if (const codepages::CodePageTable* table = FindBuiltTable(codePage)) {
    // The EUC forms of the double-byte tables belong, on Windows, with the
    // stateful converters and take their flags.
    const bool plain = codePage == 51932 || codePage == 51949;
    return {ResolvedCodePage::kTable, table, codePage, plain};
  }
  return {};
}

bool DecodeFlagsAllowed(const ResolvedCodePage& cp, DWORD flags) {
  if (cp.plainFlags) return (flags & ~MB_ERR_INVALID_CHARS) == 0;
  // Precomposed and composite ask for opposite things.
  return (flags & ~kTableDecodeFlags) == 0 &&
         (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) != (MB_PRECOMPOSED | MB_COMPOSITE);
}

bool EncodeFlagsAllowed(const ResolvedCodePage& cp, DWORD flags) {
  if (cp.plainFlags) {
    const bool strictAllowed = cp.kind == ResolvedCodePage::kUtf8 || cp.number == 54936;
    return (flags & ~(strictAllowed ? WC_ERR_INVALID_CHARS : 0)) == 0;
  }
  // The composite modes are alternatives; asking for two at once is an error.
  const DWORD modes = flags & kCompositeModes;
  return (flags & ~kTableEncodeFlags) == 0 && (modes & (modes - 1)) == 0;
}

bool DecodingTakesNoFlags(const ResolvedCodePage& cp) {
  switch (cp.number) {
    case CP_UTF7:
    case 50220:
    case 50221:
    case 50222:
      return true;
    default:
      return false;
  }
}

bool RefusesDefaultChar(const ResolvedCodePage& cp) {
  return cp.kind == ResolvedCodePage::kUtf8 || cp.number == CP_UTF7;
}

UINT StreamMaxCharSize(UINT codePage) {
  switch (codePage) {
    case CP_UTF7:
      return 5;  // as Windows reports
    case 54936:
      return 4;
    case 52936:
      return 4;  // "~{" and a two-byte GB 2312 character
    default:
      // 5022x: ESC $ B and a two-byte JIS X 0208 character. The ESC ( B that
      // closes the run belongs to the end of the text, not to a character.
      return 5;
  }
}

}  // namespace quornel::platform::detail
