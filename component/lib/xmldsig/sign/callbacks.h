#pragma once

#include "support/bytes.h"
#include "xmldsig/model/codes.h"

namespace vela {

using CryptoSlot = decltype(DsigCryptoCallbacks::digest) DsigCryptoCallbacks::*;

/// Runs the table's `digest` or `sign` slot over the data, and copies what that hands out.
inline int runSlot(const DsigCryptoCallbacks* callbacks, CryptoSlot slot, int algorithm,
                   std::string_view data, Bytes& out) {
    if (!callbacks || !(callbacks->*slot) || !callbacks->free) return kBadArgument;
    int length = 0;
    std::uint8_t* bytes = nullptr;
    QX_TRY((callbacks->*slot)(algorithm, lengthOf(data), bytesOf(data).data(), &length, &bytes));
    const std::unique_ptr<void, void (*)(void*)> returned{bytes, callbacks->free};
    const ByteView result = bytesOf(bytes, length);
    out.assign(result.begin(), result.end());
    return out.empty() ? kEmptyData : kOk;
}

}  // namespace vela
