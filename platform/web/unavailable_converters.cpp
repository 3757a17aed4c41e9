// The code pages the POSIX backend takes from ICU's converters, which the web
// build lacks: HZ (52936) and GB18030 (54936) convert nothing, and EUC-JP as
// JIS X 0212 has it (20932) is no code page here. Everything else comes from
// the project's own tables.
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/stream_codecs.h"
#include "platform/posix/table_builder.h"

namespace quornel::platform::detail {
namespace {

// Fails on every input, so that a conversion reports the text as not
// convertible rather than as empty.
class RefusingDecoder final : public Decoder {
 public:
  bool Feed(std::string_view bytes, bool last, std::u16string&) override {
    return bytes.empty() && last;
  }
  std::size_t Held() const override { return 0; }
};

class RefusingEncoder final : public Encoder {
 public:
  bool Feed(std::u16string_view units, bool last, std::string&) override { return units.empty() && last; }
  bool UsedDefault() const override { return false; }
};

}  // namespace

std::unique_ptr<Decoder> MakeIcuDecoder(const char*, bool) { return std::make_unique<RefusingDecoder>(); }

std::unique_ptr<Encoder> MakeIcuEncoder(const char*, bool, LPCSTR) {
  return std::make_unique<RefusingEncoder>();
}

std::unique_ptr<TableBuilder> BuildEucJpJis() { return nullptr; }

}  // namespace quornel::platform::detail
