// CryptoAPI returns data of unknown size in two calls: `call(NULL, &size)` measures, `call(buffer, &size)`
// writes. After a failure of either, GetLastError tells why. Both functions throw std::bad_alloc.
#pragma once

#include <windows.h>

#include "qxcapi/memory.h"
#include "support/bytes.h"

namespace vela {

template <class Call>
bool fetchBytes(SecretBytes& bytes, Call call) {
    DWORD size = 0;
    if (!call(nullptr, &size)) return false;
    bytes.resize(size);
    if (!call(bytes.data(), &size)) return false;
    // The measure may be generous.
    bytes.resize(size);
    return true;
}

/// For a structure that points into its own block; NULL on failure.
template <class T, class Call>
Block<T> fetchBlock(Call call) {
    DWORD size = 0;
    if (!call(nullptr, &size)) return nullptr;
    Block<T> block{allocateZeroed<T>(size)};
    return call(block.get(), &size) ? std::move(block) : nullptr;
}

}  // namespace vela
