// The type library in this DLL's resources. It is read from there, so it need not be registered.
#pragma once

#include "control/module/com.h"

namespace vela {

HRESULT loadTypeLibrary(ITypeLib** out);

/// The description of the interface or the class with this id.
HRESULT loadTypeInfo(REFGUID id, ITypeInfo** out);

}  // namespace vela
