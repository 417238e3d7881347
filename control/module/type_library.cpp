/*
 * Loads the type library from this module's own file, with REGKIND_NONE so that loading registers
 * nothing, and looks up type descriptions in it by GUID.
 */
#include "control/module/type_library.h"

#include "control/methods/module_file.h"
#include "support/guard.h"

namespace vela {

HRESULT loadTypeLibrary(ITypeLib** out) {
    return guardedOr(E_OUTOFMEMORY,
                     [&] { return LoadTypeLibEx(modulePath(thisModule()).c_str(), REGKIND_NONE, out); });
}

HRESULT loadTypeInfo(REFGUID id, ITypeInfo** out) {
    RETURN_IF_FAILED(answer(out, nullptr));
    ComPtr<ITypeLib> library;
    RETURN_IF_FAILED(loadTypeLibrary(&library));
    return library->GetTypeInfoOfGuid(id, out);
}

}  // namespace vela
