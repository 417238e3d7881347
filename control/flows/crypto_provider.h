// The cryptography that the XML signature engine asks for: digests by the toolkit, signatures by a lent key.
#pragma once

#include <mutex>

#include "toolkit/core/handle.h"
#include "xmldsig/model/codes.h"

namespace vela {

/// With the `free` and `digest` slots alone.
const DsigCryptoCallbacks& digestCallbacks();

/// Lends a key to the `sign` slot for its scope. The slots take no context, so the process has one such key,
/// and other threads wait their turn: nothing in the scope may serve window messages.
class ProviderSignKey {
public:
    explicit ProviderSignKey(const QXXCryptHandle* hKey);
    ~ProviderSignKey();

    /// All four slots. `sign` gives kUnusableKey for a method that does not fit the key, and `verify`, which
    /// has no key, kBadArgument.
    static const DsigCryptoCallbacks& callbacks();

private:
    std::lock_guard<std::mutex> turn_;
};

}  // namespace vela
