// The control as a browser meets it.

#include <windows.h>

#include <gmock/gmock.h>
#include <objsafe.h>
#include <ocidl.h>

#include "rig/browser/page.h"
#include "rig/files.h"
#include "support/library.h"

namespace vela {
namespace {

using rig::ComPtr;

// A refused interface comes back as an empty pointer, since the result code is dropped. Callers
// therefore test the pointer itself.
ComPtr<IUnknown> query(IUnknown* object, REFIID id) {
    ComPtr<IUnknown> found;
    object->QueryInterface(id, reinterpret_cast<void**>(found.GetAddressOf()));
    return found;
}

// Calls the exports of the DLL directly, without the registry or COM's own class lookup, so that a
// test can ask between any two steps whether the DLL may go.
class Server : public testing::Test {
protected:
    HRESULT canUnload() { return findExport<LPFNCANUNLOADNOW>(dll_.get(), "DllCanUnloadNow")(); }

    HRESULT getFactory(REFCLSID id) {
        return findExport<LPFNGETCLASSOBJECT>(dll_.get(), "DllGetClassObject")(id, IID_PPV_ARGS(&factory_));
    }

    // Members are destroyed from the last to the first. `factory_` must stay below `dll_`, because
    // releasing it runs code inside the DLL, and both need the apartment.
    rig::Apartment apartment_;
    Library dll_{LoadLibraryW(rig::controlPath().c_str())};
    ComPtr<IClassFactory> factory_;
};

// `S_OK` means that nothing holds the DLL, `S_FALSE` that something does. The test leaves one
// holder at a time: a factory, then a lock without a factory, then a control without either.
TEST_F(Server, StaysLoadedForAFactoryALockOrAControl) {
    EXPECT_EQ(canUnload(), S_OK);
    EXPECT_EQ(getFactory(IID_IUnknown), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(getFactory(CLSID_VELACryptDRU), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);

    // The lock belongs to the server and not to the factory that took it. It outlives this
    // factory, and a second factory can undo it.
    factory_->LockServer(TRUE);
    factory_.Reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    ASSERT_EQ(getFactory(CLSID_VELACryptDRU), S_OK);
    factory_->LockServer(FALSE);

    // A refused request must leave no half-made object behind, or the last `canUnload` would still
    // answer `S_FALSE`.
    ComPtr<IStream> unknown;
    EXPECT_EQ(factory_->CreateInstance(nullptr, IID_PPV_ARGS(&unknown)), E_NOINTERFACE);
    ComPtr<IDispatch> control;
    ASSERT_EQ(factory_->CreateInstance(nullptr, IID_PPV_ARGS(&control)), S_OK);
    factory_.Reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    control.Reset();
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(Server, MakesAControlThatIsPartOfAnotherObject) {
    ASSERT_EQ(getFactory(CLSID_VELACryptDRU), S_OK);
    // Declared before the pointers to the control, so it outlives them: releasing `dispatch`
    // counts down on this site.
    rig::Site site;
    IOleClientSite* outer = &site;
    ComPtr<IDispatch> refused;
    // Under COM's rules an outer object may ask a new inner one for `IUnknown` only, as that
    // pointer alone controls the inner object's own lifetime.
    EXPECT_EQ(factory_->CreateInstance(outer, IID_PPV_ARGS(&refused)), CLASS_E_NOAGGREGATION);

    ComPtr<IUnknown> inner;
    ASSERT_EQ(factory_->CreateInstance(outer, IID_PPV_ARGS(&inner)), S_OK);
    // An inner object keeps no reference to its outer one, since the two would then keep each
    // other alive.
    EXPECT_EQ(site.references, 0U);
    // Every interface but the inner `IUnknown` passes its reference counting and its queries to
    // the outer object. Holding `IDispatch` thus takes the site's count from 0 to 1, and asking it
    // for `IUnknown` gives the site.
    const auto dispatch = query(inner.Get(), IID_IDispatch);
    EXPECT_EQ(site.references, 1U);
    EXPECT_EQ(query(dispatch.Get(), IID_IUnknown).Get(), outer);
}

TEST(Control, HasTheInterfacesOfAnActiveXControlAndOneIdentity) {
    rig::Page page;
    // COM compares objects by their `IUnknown` pointer, so each interface must lead back to this
    // same one.
    const auto identity = page.as<IUnknown>();
    for (const IID& id : {IID_IVELACryptDRU,
                          IID_IDispatch,
                          IID_IObjectSafety,
                          IID_IProvideClassInfo,
                          IID_IProvideClassInfo2,
                          IID_IPersist,
                          IID_IPersistStreamInit,
                          IID_IPersistStorage,
                          IID_IOleObject,
                          IID_IOleControl,
                          IID_IQuickActivate,
                          IID_IOleWindow,
                          IID_IOleInPlaceObject,
                          IID_IOleInPlaceObjectWindowless,
                          IID_IOleInPlaceActiveObject,
                          IID_IViewObject,
                          IID_IViewObject2,
                          IID_IViewObjectEx,
                          IID_IDataObject,
                          IID_ISpecifyPropertyPages}) {
        const auto found = query(identity.Get(), id);
        // Stops at the first interface that is missing and prints the first field of its id in
        // hexadecimal.
        ASSERT_TRUE(found) << std::hex << id.Data1;
        EXPECT_EQ(query(found.Get(), IID_IUnknown).Get(), identity.Get());
    }
}

TEST(Control, IsSafeForScriptingButNotForData) {
    rig::Page page;
    const auto safety = page.as<IObjectSafety>(IID_IObjectSafety);
    DWORD supported = 0, enabled = 0;
    constexpr DWORD kCaller = INTERFACESAFE_FOR_UNTRUSTED_CALLER, kData = INTERFACESAFE_FOR_UNTRUSTED_DATA;
    // Asking for an option that the control does not support fails, and must leave the options
    // read below unchanged.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistStreamInit, kData, kData), E_FAIL);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IVELACryptDRU, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, kCaller);
    EXPECT_EQ(enabled, kCaller);

    // The second argument selects the bits to change and the third gives their values, so this
    // turns the caller option off.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, kCaller, 0), S_OK);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 0U);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IStream, &supported, &enabled), E_NOINTERFACE);
}

TEST(Control, ActivatesWithoutAWindowAndLetsGoOfItsSite) {
    rig::Page page;
    const auto object = page.as<IOleObject>();
    EXPECT_TRUE(page.site().isActive);
    HWND window = nullptr;
    // A windowless control has no handle to give, and activation has already taken place by now.
    EXPECT_EQ(page.as<IOleWindow>()->GetWindow(&window), E_FAIL);

    // The size is set through one interface and read through another, so both must work on the
    // same stored extent.
    SIZEL size{300, 200}, seen{};
    EXPECT_EQ(object->SetExtent(DVASPECT_CONTENT, &size), S_OK);
    EXPECT_EQ(page.as<IViewObject2>()->GetExtent(DVASPECT_CONTENT, -1, nullptr, &seen), S_OK);
    EXPECT_EQ(seen.cy, 200);

    EXPECT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_FALSE(page.site().isActive);

    rig::Site other;
    // Both structures carry their own size, which the caller fills in before the call.
    QACONTAINER container{};
    container.cbSize = sizeof container;
    container.pClientSite = &other;
    QACONTROL control{};
    control.cbSize = sizeof control;
    EXPECT_EQ(page.as<IQuickActivate>()->QuickActivate(&container, &control), S_OK);
    // The registration test expects the same number under `MiscStatus\1`, so a host learns the
    // same from the registry as from the control.
    EXPECT_EQ(control.dwMiscStatus, 131473U);
    // Quick activation replaces the site: the control lets go of the page's and takes one
    // reference to the new one.
    EXPECT_EQ(page.site().references, 0U);
    EXPECT_EQ(other.references, 1U);
    // `other` is destroyed before `page`, so the control has to drop it first.
    object->SetClientSite(nullptr);
}

TEST(TypeLibrary, KeepsTheSlotsAndIdsOfTheMethods) {
    rig::Page page;
    const auto methods = page.methods();
    // Ids 2 to 69 make 68, less the six gaps skipped below: 68 - 6 = 62.
    ASSERT_EQ(methods.size(), 62U);
    auto method = methods.begin();
    for (DISPID id = 2; id <= 69; ++id) {
        if (id == 23 || id == 28 || (id >= 35 && id <= 37) || id == 42) continue;
        // The iterator moves on only for ids that exist, so this checks the order of the methods
        // as well as their ids.
        EXPECT_EQ(method++->id, id);
    }

    // Names are found whatever their case.
    EXPECT_EQ(page.idOf("vela_signdata"), 57);
    EXPECT_EQ(page.invoke(24, {"abc", "UTF8"}).text(), "YWJj\n");
    // 23 is one of the gaps, and a call to it must fail rather than reach a neighbouring method.
    EXPECT_THROW(page.invoke(23, {}), std::runtime_error);
}

TEST(TypeLibrary, IsMarkedTraditionalChinese) {
    // Windows then reads its Big5 texts as such on every code page. Wine reads them in the ANSI code page.
    ComPtr<ITypeLib> library;
    // `REGKIND_NONE` reads the library out of the DLL without registering it, so the test leaves
    // the registry alone.
    ASSERT_EQ(LoadTypeLibEx(rig::controlPath().c_str(), REGKIND_NONE, library.GetAddressOf()), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->lcid, 0x0404U);
    // The attributes belong to the library and go back through it, not through a general free
    // function.
    library->ReleaseTLibAttr(attributes);
}

}  // namespace
}  // namespace vela
