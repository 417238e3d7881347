// Saving and loading. The control has no properties, so nothing is written and nothing is read.
#pragma once

#include <windows.h>

#include <ocidl.h>

#include "control/module/com.h"
#include "interface.h"

namespace vela {

// Both interfaces are answered without keeping any state, so no call depends on an earlier InitNew
// or Load.
class Persistence : public IPersistStreamInit, public IPersistStorage {
public:
    STDMETHODIMP GetClassID(CLSID* id) override { return answer(id, CLSID_VELACryptDRU); }
    // S_FALSE means unchanged since the last save, so a container has no cause to save.
    STDMETHODIMP IsDirty() override { return S_FALSE; }

    // IPersistStreamInit
    STDMETHODIMP InitNew() override { return S_OK; }
    // The stream is neither read nor moved; null is the one failure.
    STDMETHODIMP Load(IStream* stream) override { return stream ? S_OK : E_POINTER; }
    STDMETHODIMP Save(IStream* stream, BOOL) override { return stream ? S_OK : E_POINTER; }
    // A maximum of zero agrees with Save, which writes no bytes.
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override { return answer(size, {}); }

    // IPersistStorage
    STDMETHODIMP InitNew(IStorage*) override { return S_OK; }
    STDMETHODIMP Load(IStorage* storage) override { return storage ? S_OK : E_POINTER; }
    STDMETHODIMP Save(IStorage* storage, BOOL) override { return storage ? S_OK : E_POINTER; }
    STDMETHODIMP SaveCompleted(IStorage*) override { return S_OK; }
    STDMETHODIMP HandsOffStorage() override { return S_OK; }
};

}  // namespace vela
