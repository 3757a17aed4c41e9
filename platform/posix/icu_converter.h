// An ICU converter that closes itself, opened by name; null when ICU has no
// converter of that name.
#pragma once

#include <unicode/ucnv.h>

#include <memory>

namespace quornel::platform::detail {

struct CloseConverter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

inline Converter OpenConverter(const char* name) {
  UErrorCode error = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &error));
  return U_SUCCESS(error) ? std::move(c) : nullptr;
}

}  // namespace quornel::platform::detail
