// What the module's COM classes share.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <wrl/client.h>

#include <type_traits>

/// QX_TRY for an HRESULT.
#define RETURN_IF_FAILED(call)                                         \
    do {                                                               \
        if (const HRESULT tried = (call); FAILED(tried)) return tried; \
    } while (false)

namespace vela {

using Microsoft::WRL::ComPtr;

/// Stores a method's output; E_POINTER when the caller gave no place for it.
template <class T>
HRESULT answer(T* out, std::type_identity_t<T> value, HRESULT status = S_OK) {
    if (!out) return E_POINTER;
    *out = value;
    return status;
}

/// E_NOTIMPL, with the output cleared as COM asks of a method that fails.
template <class T>
HRESULT notImplemented(T* out) {
    return answer(out, T{}, E_NOTIMPL);
}

}  // namespace vela
