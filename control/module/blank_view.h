// What a container sees of the control: no picture, no data and no property page.
#pragma once

#include <windows.h>

#include <ocidl.h>

#include "control/module/com.h"

namespace vela {

// Leaves the IUnknown methods to the class that derives from it. Methods that have nothing to give
// still clear their output through answer or notImplemented, so a caller never reads a stale
// pointer, and they return E_POINTER when there is no place for it.
class BlankView : public IViewObjectEx, public IDataObject, public ISpecifyPropertyPages {
public:
    // IViewObjectEx
    STDMETHODIMP Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, const RECTL*, const RECTL*,
                      BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
        // Succeeds without drawing, so a container that paints its page does not take the control
        // for a failed one.
        return S_OK;
    }
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) override {
        return notImplemented(colours);
    }
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD* key) override { return notImplemented(key); }
    STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD options, IAdviseSink* sink) override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* options, IAdviseSink** sink) override;
    STDMETHODIMP GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZEL* size) override;
    STDMETHODIMP GetRect(DWORD, RECTL* bounds) override { return notImplemented(bounds); }
    // No status flag is set, so the view does not claim to be opaque. QuickActivate passes the
    // same value to the container.
    STDMETHODIMP GetViewStatus(DWORD* status) override { return answer(status, 0); }
    STDMETHODIMP QueryHitPoint(DWORD, const RECT*, POINT, LONG, DWORD* hit) override {
        // Every point is outside, as there is nothing visible to hit.
        return answer(hit, HITRESULT_OUTSIDE);
    }
    STDMETHODIMP QueryHitRect(DWORD, const RECT*, const RECT*, LONG, DWORD* hit) override {
        return answer(hit, HITRESULT_OUTSIDE);
    }
    STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, SIZEL* size) override {
        return notImplemented(size);
    }

    // IDataObject
    STDMETHODIMP GetData(FORMATETC*, STGMEDIUM* medium) override {
        // The emptied medium has the type TYMED_NULL, so the caller has nothing to release.
        return answer(medium, {}, DV_E_FORMATETC);
    }
    // The medium is the caller's own here, so it is left untouched.
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    STDMETHODIMP QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* format) override {
        return notImplemented(format);
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override { return notImplemented(formats); }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override {
        // A connection of 0 stands for none, which matches DUnadvise refusing whatever it is
        // given.
        return answer(connection, 0, OLE_E_ADVISENOTSUPPORTED);
    }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** connections) override {
        return answer(connections, nullptr, OLE_E_ADVISENOTSUPPORTED);
    }

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pages) override { return answer(pages, {}); }

private:
    // Only kept for GetAdvise: the view never changes.
    DWORD aspects_ = 0;
    DWORD options_ = 0;
    // Holds a reference to the sink until SetAdvise replaces it or sets null.
    ComPtr<IAdviseSink> sink_;
};

}  // namespace vela
