/*
 * Keeps the one sink that a container sets on the view and hands it back on request, and asks the
 * object's IOleObject for the size, so that the size is stored in one place.
 */
#include "control/module/blank_view.h"

namespace vela {

HRESULT BlankView::SetAdvise(DWORD aspects, DWORD options, IAdviseSink* sink) {
    aspects_ = aspects;
    options_ = options;
    sink_ = sink;
    return S_OK;
}

HRESULT BlankView::GetAdvise(DWORD* aspects, DWORD* options, IAdviseSink** sink) {
    if (aspects) *aspects = aspects_;
    if (options) *options = options_;
    return sink ? sink_.CopyTo(sink) : S_OK;
}

HRESULT BlankView::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZEL* size) {
    ComPtr<IOleObject> object;
    // QueryInterface comes from three bases, so the cast says which to call; all lead to the same
    // object.
    RETURN_IF_FAILED(static_cast<IViewObjectEx*>(this)->QueryInterface(object.GetAddressOf()));
    return object->GetExtent(aspect, size);
}

}  // namespace vela
