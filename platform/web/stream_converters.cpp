// What the POSIX backend takes from ICU, in the web build, which has no ICU:
// HZ (52936) and GB18030 (54936) come from converters of our own
// (chinese_codecs.h), asked for by the names the POSIX backend gives ICU, so
// that code_page_stream.cpp and codepage_registry.cpp serve them as the
// native build does. EUC-JP as JIS X 0212 has it (20932) is no code page
// here (IsValidCodePage says no, a conversion fails with
// ERROR_INVALID_PARAMETER): its table would be ICU's.
#include <memory>
#include <string_view>

#include "platform/posix/stream_codecs.h"
#include "platform/posix/table_builder.h"
#include "platform/web/chinese_codecs.h"

namespace quornel::platform::detail {

bool HasNamedConverters() { return true; }

std::unique_ptr<Decoder> MakeNamedDecoder(const char* icuName, bool strict) {
  const std::string_view name(icuName);
  if (name == "gb18030") return web::MakeGb18030Decoder(strict);
  if (name == "HZ") return web::MakeHzDecoder(strict);
  return nullptr;
}

std::unique_ptr<Encoder> MakeNamedEncoder(const char* icuName, bool strict, LPCSTR defaultChar) {
  const std::string_view name(icuName);
  if (name == "gb18030") return web::MakeGb18030Encoder(strict, defaultChar);
  if (name == "HZ") return web::MakeHzEncoder(defaultChar);
  return nullptr;
}

std::unique_ptr<TableBuilder> BuildEucJpJis() { return nullptr; }

}  // namespace quornel::platform::detail
