// The control's entries in the registry: its application id, its class and its type library.
#pragma once

#include "control/module/com.h"

namespace vela {

/// Files the type library as language-neutral, where clients of every language find it.
HRESULT registerServer();

/// Also removes the type library's key of its own language, which an earlier version wrote, even where the
/// file that it names is gone. Also succeeds when the control is not registered.
HRESULT unregisterServer();

}  // namespace vela
