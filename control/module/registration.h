// The control's entries in the registry: its application id, its class and its type library.
#pragma once

#include "control/module/com.h"

namespace vela {

HRESULT registerServer();

/// Also succeeds when the control is not registered.
HRESULT unregisterServer();

}  // namespace vela
