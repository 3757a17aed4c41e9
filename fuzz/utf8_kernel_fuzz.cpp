// The UTF-8 kernel's vector paths against its plain reference, both ways,
// and the library's code point codec (which hands runs to the kernel)
// against the plain loops of its rules. Any difference aborts.
//
// Input: the bytes are decoded as UTF-8, read as little-endian UTF-16 units
// and encoded, and read as 32-bit values (shifted right by the first byte's
// low five bits, so that small values come up) and encoded.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_kernel.h"
#include "textunits/TextUnits.h"
#include "textunits/support/utf8_reference.h"

namespace {

namespace qp = quornel::platform;

void Check(bool same, const char* what, const char* path) {
  if (same) return;
  std::fprintf(stderr, "difference in %s (%s)\n", what, path);
  std::abort();
}

bool Same(qp::Utf8Progress a, qp::Utf8Progress b) { return a.read == b.read && a.written == b.written; }

void Kernel(const std::uint8_t* data, std::size_t size) {
  const qp::Utf8KernelPath& ref = qp::Utf8KernelReference();
  std::vector<char16_t> expectedUnits(size), units(size);
  const qp::Utf8Progress expected = ref.decode(data, size, expectedUnits.data());
  Check(Same(ref.countDecoded(data, size), expected), "count of decoded units", ref.name);

  std::vector<char16_t> wide(size / 2);
  for (std::size_t k = 0; k < wide.size(); ++k) {
    wide[k] = static_cast<char16_t>(data[2 * k] | data[2 * k + 1] << 8);
  }
  std::vector<std::uint8_t> expectedBytes(3 * wide.size()), bytes(3 * wide.size());
  const qp::Utf8Progress encoded = ref.encode(wide.data(), wide.size(), expectedBytes.data());
  Check(Same(ref.countEncoded(wide.data(), wide.size()), encoded), "count of encoded bytes", ref.name);

  for (const qp::Utf8KernelPath& path : qp::Utf8KernelVectorPaths()) {
    const qp::Utf8Progress p = path.decode(data, size, units.data());
    Check(Same(p, expected), "decode progress", path.name);
    Check(std::u16string_view(units.data(), p.written) ==
              std::u16string_view(expectedUnits.data(), expected.written),
          "decoded units", path.name);
    Check(Same(path.countDecoded(data, size), expected), "count of decoded units", path.name);

    const qp::Utf8Progress e = path.encode(wide.data(), wide.size(), bytes.data());
    Check(Same(e, encoded), "encode progress", path.name);
    Check(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(e.written),
                     expectedBytes.begin()),
          "encoded bytes", path.name);
    Check(Same(path.countEncoded(wide.data(), wide.size()), encoded), "count of encoded bytes", path.name);
  }
}

void Codec(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const UCS4String decoded = UTF8ToUTF32(ByteString(text, 65001));
  Check(decoded == (size == 0 ? UCS4String() : reference::Utf8ToUtf32(text)), "UTF8ToUTF32", "library");
  Check(UTF32ToUTF8(decoded).bytes() == (decoded.empty() ? std::string() : reference::Utf32ToUtf8(decoded)),
        "UTF32ToUTF8 of decoded text", "library");

  if (size == 0) return;
  const unsigned shift = data[0] & 31;
  UCS4String values;
  for (std::size_t k = 1; k + 4 <= size; k += 4) {
    values.push_back((data[k] | data[k + 1] << 8 | data[k + 2] << 16 |
                      static_cast<std::uint32_t>(data[k + 3]) << 24) >> shift);
  }
  values.push_back(0);
  Check(UTF32ToUTF8(values).bytes() == reference::Utf32ToUtf8(values), "UTF32ToUTF8", "library");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Kernel(data, size);
  Codec(data, size);
  return 0;
}
