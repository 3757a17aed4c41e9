// The converters of the kStream code pages (UTF-7, ISO-2022-JP, HZ,
// GB18030), for code pages and flags already checked.
#pragma once

#include <memory>

#include "platform/code_page_stream.h"

namespace quornel::platform::detail {

[[nodiscard]] std::unique_ptr<Decoder> MakeStreamDecoder(UINT codePage, DWORD flags);
[[nodiscard]] std::unique_ptr<Encoder> MakeStreamEncoder(UINT codePage, DWORD flags,
                                                         LPCSTR defaultChar);

[[nodiscard]] std::unique_ptr<Decoder> MakeIso2022JpDecoder(UINT codePage, bool strict);
[[nodiscard]] std::unique_ptr<Encoder> MakeIso2022JpEncoder(UINT codePage, LPCSTR defaultChar);
[[nodiscard]] std::unique_ptr<Decoder> MakeUtf7Decoder(bool strict);
[[nodiscard]] std::unique_ptr<Encoder> MakeUtf7Encoder();
// Whether the converters given by name are there (ICU's on POSIX, the web
// backend's own): HZ (52936) and GB18030 (54936) are code pages of this
// system only where they are.
[[nodiscard]] bool HasNamedConverters();
// Those stateful converters, by ICU's names for them ("HZ", "gb18030").
[[nodiscard]] std::unique_ptr<Decoder> MakeNamedDecoder(const char* icuName, bool strict);
[[nodiscard]] std::unique_ptr<Encoder> MakeNamedEncoder(const char* icuName, bool strict,
                                                        LPCSTR defaultChar);

}  // namespace quornel::platform::detail
