// The code pages the POSIX backend takes from ICU's converters, which the web
// build lacks: HZ (52936) and GB18030 (54936) are no code pages here, as on
// a system without them (IsValidCodePage says no, a conversion fails with
// ERROR_INVALID_PARAMETER, and quornel names the encoding as one it cannot
// read or write), and EUC-JP as JIS X 0212 has it (20932) is no code page
// either. Everything else comes from the project's own tables.
#include <memory>

#include "platform/posix/stream_codecs.h"
#include "platform/posix/table_builder.h"

namespace quornel::platform::detail {

bool HasIcuConverters() { return false; }

// Never asked for: the code pages that would use them do not resolve.
std::unique_ptr<Decoder> MakeIcuDecoder(const char*, bool) { return nullptr; }

std::unique_ptr<Encoder> MakeIcuEncoder(const char*, bool, LPCSTR) { return nullptr; }

std::unique_ptr<TableBuilder> BuildEucJpJis() { return nullptr; }

}  // namespace quornel::platform::detail
