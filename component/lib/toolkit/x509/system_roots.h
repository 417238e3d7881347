#pragma once

#include <vector>

#include "support/bytes.h"

namespace vela::platform {

/// The DER of each certificate in the user's view of the Windows root store; none when that does not open.
std::vector<Bytes> systemRoots();

}  // namespace vela::platform
