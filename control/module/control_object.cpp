#include "control/module/control_object.h"

#include <atomic>

#include "control/methods/control.h"
#include "control/module/blank_view.h"
#include "control/module/embedding.h"
#include "control/module/module.h"
#include "control/module/object_safety.h"
#include "control/module/persistence.h"
#include "control/module/type_library.h"
#include "support/guard.h"

namespace vela {
namespace {

// The module lock comes first, so that it is the last to go.
class ControlObject final : private ModuleLock,
                            public YQXQXVELACryptATL,
                            public ObjectSafety,
                            public Persistence,
                            public Embedding,
                            public BlankView,
                            public IProvideClassInfo2 {
public:
    explicit ControlObject(IUnknown* outer) : controlling_(outer ? outer : &identity_) {}

    IUnknown& identity() { return identity_; }

    STDMETHODIMP QueryInterface(REFIID id, void** out) override {
        return controlling_->QueryInterface(id, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return controlling_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return controlling_->Release(); }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return answer(count, 1); }

    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
        if (index != 0) return answer(out, nullptr, DISP_E_BADINDEX);
        return loadTypeInfo(IID_IVELACryptDRU, out);
    }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        RETURN_IF_FAILED(loadMethods());
        return methods_->GetIDsOfNames(names, count, ids);
    }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override {
        RETURN_IF_FAILED(loadMethods());
        // The page may let go of the control during the method, and `methods_` is in use until after it.
        const ComPtr<IVELACryptDRU> self{this};
        return methods_->Invoke(self.Get(), id, kind, arguments, result, exception, badArgument);
    }

    STDMETHODIMP GetClassInfo(ITypeInfo** out) override { return loadTypeInfo(CLSID_VELACryptDRU, out); }

    /// The only kind of GUID is that of the event interface, and the control fires no events.
    STDMETHODIMP GetGUID(DWORD, GUID* out) override { return answer(out, GUID_NULL, E_FAIL); }

private:
    /// The IUnknown that counts the references and knows the interfaces. The others pass their calls to the
    /// outer object, or without one, to this.
    class Identity final : public IUnknown {
    public:
        explicit Identity(ControlObject& object) : object_(object) {}

        STDMETHODIMP QueryInterface(REFIID id, void** out) override {
            IUnknown* found = id == IID_IUnknown ? this : object_.find(id);
            if (found && out) found->AddRef();
            return answer(out, found, found ? S_OK : E_NOINTERFACE);
        }

        STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }

        STDMETHODIMP_(ULONG) Release() override {
            const ULONG left = --references_;
            if (left == 0) delete &object_;
            return left;
        }

    private:
        ControlObject& object_;
        std::atomic<ULONG> references_{0};
    };

    /// This object as an `Interface`, if `id` names that or one of the `Bases` that it extends.
    template <class Interface, class... Bases>
    IUnknown* as(REFIID id) {
        const bool named = ((id == __uuidof(Interface)) || ... || (id == __uuidof(Bases)));
        return named ? static_cast<Interface*>(this) : nullptr;
    }

    IUnknown* find(REFIID id) {
        // MinGW's header gives this one no __uuidof.
        if (id == IID_IObjectSafety) return static_cast<IObjectSafety*>(this);
        for (IUnknown* found : {
                 as<IVELACryptDRU, IDispatch>(id),
                 as<IProvideClassInfo2, IProvideClassInfo>(id),
                 as<IPersistStreamInit, IPersist>(id),
                 as<IPersistStorage>(id),
                 as<IOleObject>(id),
                 as<IOleControl>(id),
                 as<IQuickActivate>(id),
                 as<IOleInPlaceObjectWindowless, IOleInPlaceObject, IOleWindow>(id),
                 as<IOleInPlaceActiveObject>(id),
                 as<IViewObjectEx, IViewObject2, IViewObject>(id),
                 as<IDataObject>(id),
                 as<ISpecifyPropertyPages>(id),
             }) {
            if (found) return found;
        }
        return nullptr;
    }

    HRESULT loadMethods() { return methods_ ? S_OK : loadTypeInfo(IID_IVELACryptDRU, &methods_); }

    Identity identity_{*this};
    IUnknown* controlling_;
    ComPtr<ITypeInfo> methods_;
};

}  // namespace

HRESULT createControl(IUnknown* outer, REFIID id, void** out) {
    return guardedOr(E_OUTOFMEMORY, [&] {
        const ComPtr<IUnknown> control{&(new ControlObject{outer})->identity()};
        return control->QueryInterface(id, out);
    });
}

}  // namespace vela
