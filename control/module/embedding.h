// The control in its container: the site, the size, and activation in place. It never has a window.
#pragma once

#include <windows.h>

#include <ocidl.h>

#include "control/module/com.h"

namespace vela {

// Given out by both GetMiscStatus and QuickActivate, so the two ways of asking agree.
// OLEMISC_SETCLIENTSITEFIRST asks the container to set the site before it loads the control's
// state, and OLEMISC_ACTIVATEWHENVISIBLE to activate the control whenever it can be seen.
inline constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
                                     OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;

// The IUnknown methods are left to the deriving class, and calls for other interfaces go through
// its QueryInterface. Most methods here have a fixed answer; those that depend on the site, the
// sinks or the size are in the source file.
class Embedding : public IOleObject,
                  public IOleControl,
                  public IQuickActivate,
                  public IOleInPlaceObjectWindowless,
                  public IOleInPlaceActiveObject {
public:
    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD) override;
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override { return notImplemented(moniker); }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject** data) override { return notImplemented(data); }
    STDMETHODIMP DoVerb(LONG verb, MSG*, IOleClientSite*, LONG, HWND, const RECT*) override;
    // No list of verbs is offered, though DoVerb does act on the standard ones.
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override { return answer(verbs, nullptr, OLEOBJ_E_NOVERBS); }
    STDMETHODIMP Update() override { return S_OK; }
    // S_OK means up to date; there is no linked or cached content that could fall behind.
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* id) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR* name) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP Unadvise(DWORD connection) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** connections) override;
    // The answer is the same for whichever aspect is asked about.
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override { return answer(status, kMiscStatus); }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

    // IQuickActivate
    STDMETHODIMP QuickActivate(QACONTAINER* container, QACONTROL* control) override;
    // Shares extent_ with SetExtent, so a size set through either interface is seen through both.
    STDMETHODIMP SetContentExtent(SIZEL* size) override { return SetExtent(DVASPECT_CONTENT, size); }
    STDMETHODIMP GetContentExtent(SIZEL* size) override { return GetExtent(DVASPECT_CONTENT, size); }

    // IOleInPlaceObjectWindowless
    STDMETHODIMP GetWindow(HWND* window) override { return answer(window, nullptr, E_FAIL); }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP InPlaceDeactivate() override;
    // There is no separate state for an active user interface: DoVerb treats OLEIVERB_UIACTIVATE
    // as plain activation, so nothing has to be undone here.
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    // The rectangles are not kept; the size that the control reports comes only from SetExtent.
    STDMETHODIMP SetObjectRects(const RECT*, const RECT*) override { return S_OK; }
    STDMETHODIMP ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }
    // S_FALSE says that the message was not handled, which leaves it to the container.
    STDMETHODIMP OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
    STDMETHODIMP GetDropTarget(IDropTarget** target) override { return notImplemented(target); }

    // IOleInPlaceActiveObject
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

private:
    // Does nothing when already active, and fails with E_UNEXPECTED when no site has been set. A
    // site that declines gives OLEOBJ_S_CANNOT_DOVERB_NOW, which is a success code, so callers
    // that test only FAILED will not notice.
    HRESULT activateInPlace();

    // Null until the container calls SetClientSite, which may also set it back to null.
    ComPtr<IOleClientSite> site_;
    ComPtr<IOleInPlaceSite> activeIn_;  ///< Set while the control is active.
    // Null until the first Advise.
    ComPtr<IOleAdviseHolder> sinks_;
    // In HIMETRIC units, as IOleObject measures, and zero until the container sets it.
    // BlankView::GetExtent reports this value too.
    SIZEL extent_{};
};

}  // namespace vela
