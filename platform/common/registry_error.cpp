#include "platform/registry_error.h"

namespace quornel::platform {

RegistryError::~RegistryError() = default;

}  // namespace quornel::platform
