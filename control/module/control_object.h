// The control as a COM object: its identity, its lifetime and its late binding.
#pragma once

#include "control/module/com.h"

namespace vela {

/// Makes a control and gives one of its interfaces. With `outer`, the control is part of that object.
HRESULT createControl(IUnknown* outer, REFIID id, void** out);

}  // namespace vela
