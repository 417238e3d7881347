/*
 * Hands COM the class factory and makes controls through it. The factory keeps no count of its
 * own: its references and LockServer both go to theModule, whose count DllCanUnloadNow consults.
 * Each lock therefore needs its matching unlock, or the DLL stays loaded.
 */
#include "control/module/module.h"

#include "control/module/control_object.h"
#include "interface.h"

namespace vela {
namespace {

/// There is one, which is never destroyed: a reference to it is a lock on the module.
class ClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** out) override {
        if (id != IID_IUnknown && id != IID_IClassFactory) return answer(out, nullptr, E_NOINTERFACE);
        // The lock is taken only if the pointer can be handed over, since nobody could release it
        // otherwise.
        if (out) AddRef();
        return answer(out, this);
    }

    STDMETHODIMP_(ULONG) AddRef() override { return theModule.lock(); }
    STDMETHODIMP_(ULONG) Release() override { return theModule.unlock(); }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // An outer object must ask for IUnknown first, as only that one is the control's own and
        // not passed on to the outer object.
        if (outer && id != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        return createControl(outer, id, out);
    }

    STDMETHODIMP LockServer(BOOL lock) override {
        lock ? theModule.lock() : theModule.unlock();
        return S_OK;
    }
};

constinit ClassFactory factory;

}  // namespace

constinit CYQXQXVELACryptDRUModule theModule;

HRESULT CYQXQXVELACryptDRUModule::getClassObject(REFCLSID classId, REFIID interfaceId, void** out) {
    if (classId != CLSID_VELACryptDRU) return answer(out, nullptr, CLASS_E_CLASSNOTAVAILABLE);
    return factory.QueryInterface(interfaceId, out);
}

}  // namespace vela
