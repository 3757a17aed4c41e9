// MultiByteToWideChar: code page bytes to UTF-16, over the byte tables, the
// UTF-8 codec, or a stream decoder run over the whole buffer.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/code_page_stream.h"
#include "platform/posix/codepage_registry.h"
#include "platform/posix/conversion_output.h"
#include "platform/posix/stream_codecs.h"
#include "platform/posix/table_codec.h"
#include "platform/posix/utf8_codec.h"

namespace quornel::platform {

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst,
                        int dstLength) {
  if (!detail::CheckBuffers(src, srcLength, dst, dstLength)) return 0;
  const detail::ResolvedCodePage resolved = detail::ResolveCodePage(codePage);
  if (resolved.kind == detail::ResolvedCodePage::kNone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!detail::DecodeFlagsAllowed(resolved, flags) ||
      (flags != 0 && detail::DecodingTakesNoFlags(resolved))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // Any negative length is taken as -1: the text runs to its zero byte.
  const bool terminated = srcLength < 0;
  const std::size_t length = terminated ? std::strlen(src) : static_cast<std::size_t>(srcLength);
  const auto* bytes = reinterpret_cast<const BYTE*>(src);
  switch (resolved.kind) {
    case detail::ResolvedCodePage::kUtf8:
      return detail::Utf8ToWide(bytes, length, terminated, flags, dst, dstLength);
    case detail::ResolvedCodePage::kTable:
      return detail::RunConversion(dst, dstLength, [&](auto& sink) {
        return detail::DecodeTable(*resolved.table, bytes, length, terminated, flags, sink);
      });
    default:
      break;
  }
  // The terminator is converted after the text, as the end of a stateful
  // text: a 00 byte inside an escape sequence or a base64 run ends it first.
  std::u16string text;
  const bool ok = detail::MakeStreamDecoder(resolved.number, flags)
                      ->Feed(std::string_view(src, length), true, text);
  if (terminated) text.push_back(0);
  return detail::RunConversion(dst, dstLength, [&](auto& sink) {
    if (!ok) return detail::ConversionStatus::kInvalidChar;
    return sink.PutRun(reinterpret_cast<const WCHAR*>(text.data()), text.size())
               ? detail::ConversionStatus::kOk
               : detail::ConversionStatus::kNoRoom;
  });
}

}  // namespace quornel::platform
