/*
 * Answers a host's IObjectSafety queries: an id counts as known when the object's own
 * QueryInterface succeeds for it, and one set of enabled bits serves all known interfaces.
 */
#include "control/module/object_safety.h"

namespace vela {
namespace {

constexpr DWORD kSupportedOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER;

}  // namespace

HRESULT ObjectSafety::GetInterfaceSafetyOptions(REFIID id, DWORD* supported, DWORD* enabled) {
    if (!supported || !enabled) return E_POINTER;
    const bool known = implements(id);
    *supported = known ? kSupportedOptions : 0;
    *enabled = known ? enabled_ : 0;
    return known ? S_OK : E_NOINTERFACE;
}

HRESULT ObjectSafety::SetInterfaceSafetyOptions(REFIID id, DWORD mask, DWORD enabled) {
    if (!implements(id)) return E_NOINTERFACE;
    if (mask & ~kSupportedOptions) return E_FAIL;
    // Bits outside `mask` keep their value: mask 1 with enabled 0 clears the option.
    enabled_ = (enabled_ & ~mask) | (enabled & mask);
    return S_OK;
}

bool ObjectSafety::implements(REFIID id) {
    ComPtr<IUnknown> found;
    return SUCCEEDED(QueryInterface(id, reinterpret_cast<void**>(found.GetAddressOf())));
}

}  // namespace vela
