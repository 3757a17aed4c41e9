// WideCharToMultiByte: UTF-16 to code page bytes, over the byte tables, the
// UTF-8 codec, or a stream encoder run over the whole buffer.
#include <string>
#include <string_view>

#include "platform/code_page_stream.h"
#include "platform/posix/codepage_registry.h"
#include "platform/posix/conversion_output.h"
#include "platform/posix/stream_codecs.h"
#include "platform/posix/table_codec.h"
#include "platform/posix/utf8_codec.h"

namespace quornel::platform {
namespace {

std::size_t WideLength(const WCHAR* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst,
                        int dstLength, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (!detail::CheckBuffers(src, srcLength, dst, dstLength)) return 0;
  const detail::ResolvedCodePage resolved = detail::ResolveCodePage(codePage);
  if (resolved.kind == detail::ResolvedCodePage::kNone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-7 and UTF-8 have no default character to report on.
  if (detail::RefusesDefaultChar(resolved) && (defaultChar != nullptr || usedDefaultChar != nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!detail::EncodeFlagsAllowed(resolved, flags)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const bool terminated = srcLength < 0;  // any negative length runs to the zero unit
  const std::size_t length = terminated ? WideLength(src) : static_cast<std::size_t>(srcLength);

  if (resolved.kind == detail::ResolvedCodePage::kUtf8) {
    return detail::WideToUtf8(src, length, terminated, flags, dst, dstLength);
  }
  bool usedDefault = false;
  int result;
  if (resolved.kind == detail::ResolvedCodePage::kTable) {
    const detail::CodePageTable& table = *resolved.table;
    const detail::EncodeOptions options{
        flags, defaultChar != nullptr ? detail::CallerDefault(table, defaultChar) : table.defaultChar};
    result = detail::RunConversion(dst, dstLength, [&](auto& sink) {
      return detail::EncodeTable(table, src, length, terminated, options, sink, usedDefault);
    });
  } else {
    // A stateful code page returns to its initial state before the
    // terminator, so the zero byte ends a well-formed text.
    std::string bytes;
    const auto encoder = detail::MakeStreamEncoder(resolved.number, flags, defaultChar);
    const bool ok = encoder->Feed(std::u16string_view(src, length), true, bytes);
    usedDefault = encoder->UsedDefault();
    if (terminated) bytes.push_back(0);
    result = detail::RunConversion(dst, dstLength, [&](auto& sink) {
      if (!ok) return detail::ConversionStatus::kInvalidChar;
      return sink.PutRun(bytes.data(), bytes.size()) ? detail::ConversionStatus::kOk
                                                     : detail::ConversionStatus::kNoRoom;
    });
  }
  if (usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? TRUE_ : FALSE_;
  return result;
}

}  // namespace quornel::platform
