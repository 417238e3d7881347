/*
 * Carries the control through its life in a container: it gets a site, is activated in that site
 * by a verb, and is deactivated when the site changes or the object closes. The site that was told
 * of the activation is remembered apart from the client site, so that the same one hears of the
 * end. QuickActivate does the container's setup in a single call, by way of the same methods that
 * the container could call one by one.
 */
#include "control/module/embedding.h"

#include <utility>

#include "interface.h"

namespace vela {
namespace {

// Prefers activation without a window, and falls back to the plain call when the site lacks that
// interface or declines. The test is for S_OK itself, since a refusal comes as S_FALSE, which
// FAILED would let through.
HRESULT announceActivation(const ComPtr<IOleInPlaceSite>& site) {
    ComPtr<IOleInPlaceSiteWindowless> windowless;
    if (FAILED(site.As(&windowless)) || windowless->CanWindowlessActivate() != S_OK)
        return site->OnInPlaceActivate();
    BOOL noRedraw = FALSE;
    return windowless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
}

}  // namespace

HRESULT Embedding::SetClientSite(IOleClientSite* site) {
    // Must come before the new site is stored, so that the old one is told first. Setting the same
    // site again leaves the control active.
    if (site != site_.Get()) InPlaceDeactivate();
    site_ = site;
    return S_OK;
}

HRESULT Embedding::GetClientSite(IOleClientSite** site) {
    return site ? site_.CopyTo(site) : E_POINTER;
}

HRESULT Embedding::Close(DWORD) {
    InPlaceDeactivate();
    if (sinks_) sinks_->SendOnClose();
    return S_OK;
}

HRESULT Embedding::DoVerb(LONG verb, MSG*, IOleClientSite*, LONG, HWND, const RECT*) {
    switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_UIACTIVATE:
        case OLEIVERB_INPLACEACTIVATE: return activateInPlace();
        case OLEIVERB_HIDE:
        case OLEIVERB_DISCARDUNDOSTATE: return S_OK;
        default: return E_NOTIMPL;
    }
}

HRESULT Embedding::GetUserClassID(CLSID* id) {
    return answer(id, CLSID_VELACryptDRU);
}

HRESULT Embedding::GetUserType(DWORD form, LPOLESTR* name) {
    return name ? OleRegGetUserType(CLSID_VELACryptDRU, form, name) : E_POINTER;
}

HRESULT Embedding::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    extent_ = *size;
    return S_OK;
}

HRESULT Embedding::GetExtent(DWORD aspect, SIZEL* size) {
    return aspect == DVASPECT_CONTENT ? answer(size, extent_) : DV_E_DVASPECT;
}

HRESULT Embedding::Advise(IAdviseSink* sink, DWORD* connection) {
    // The holder is made on the first Advise; until then the other methods answer for an empty
    // list.
    if (!sinks_) RETURN_IF_FAILED(CreateOleAdviseHolder(&sinks_));
    return sinks_->Advise(sink, connection);
}

HRESULT Embedding::Unadvise(DWORD connection) {
    return sinks_ ? sinks_->Unadvise(connection) : OLE_E_NOCONNECTION;
}

HRESULT Embedding::EnumAdvise(IEnumSTATDATA** connections) {
    return sinks_ ? sinks_->EnumAdvise(connections) : answer(connections, nullptr);
}

HRESULT Embedding::QuickActivate(QACONTAINER* container, QACONTROL* control) {
    if (!container || !control) return E_POINTER;
    // Read before the structure is cleared, which wipes the size too; it is then set again.
    if (control->cbSize < sizeof *control) return E_INVALIDARG;
    *control = {};
    control->cbSize = sizeof *control;
    control->dwMiscStatus = kMiscStatus;

    ComPtr<IViewObjectEx> view;
    // The view is a different base of the whole object, so it is reached through QueryInterface.
    RETURN_IF_FAILED(static_cast<IOleObject*>(this)->QueryInterface(view.GetAddressOf()));
    RETURN_IF_FAILED(view->SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink));
    RETURN_IF_FAILED(view->GetViewStatus(&control->dwViewStatus));
    // The site comes last, so that a failure in an earlier step leaves the present site in place.
    return SetClientSite(container->pClientSite);
}

HRESULT Embedding::InPlaceDeactivate() {
    // activeIn_ is emptied before the site is called, so a site that calls back into this method
    // finds nothing left to do.
    if (const auto site = std::exchange(activeIn_, nullptr)) site->OnInPlaceDeactivate();
    return S_OK;
}

HRESULT Embedding::activateInPlace() {
    if (activeIn_) return S_OK;
    if (!site_) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> site;
    RETURN_IF_FAILED(site_.As(&site));
    if (site->CanInPlaceActivate() != S_OK) return OLEOBJ_S_CANNOT_DOVERB_NOW;
    RETURN_IF_FAILED(announceActivation(site));
    // Set only once the site has accepted, so a failed announcement leaves the control inactive.
    activeIn_ = site;
    // Tested again because the container's code has run since the first test and may have taken
    // the site away.
    if (site_) site_->ShowObject();
    return S_OK;
}

}  // namespace vela
