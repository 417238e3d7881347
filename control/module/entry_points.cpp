// What Windows, COM and regsvr32 call, and the DLL's link to the runtime.

#include <windows.h>

#include <olectl.h>

#include <cstdlib>

#include "control/dialogs/password_dialog.h"
#include "control/module/module.h"
#include "control/module/registration.h"
#include "support/guard.h"

// At unload, the entry point that calls this one frees what the runtime keeps (support/module_entry.cpp).
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        vela::setDialogInstance(instance);
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID interfaceId, void** out) {
    return vela::CYQXQXVELACryptDRUModule::getClassObject(classId, interfaceId, out);
}

STDAPI DllCanUnloadNow() {
    return vela::theModule.isLocked() ? S_FALSE : S_OK;
}

STDAPI DllRegisterServer() {
    return vela::guardedOr(E_OUTOFMEMORY, vela::registerServer);
}

STDAPI DllUnregisterServer() {
    return vela::guardedOr(E_OUTOFMEMORY, vela::unregisterServer);
}

/// The linker sends OpenSSL's call of _onexit here. The system runtime's list belongs to the process, which
/// would call the handler after this DLL has gone; atexit's list belongs to the DLL.
extern "C" _onexit_t __wrap__onexit(_onexit_t handler) {
    const auto withoutResult = reinterpret_cast<void (*)()>(handler);
    return std::atexit(withoutResult) == 0 ? handler : nullptr;
}
