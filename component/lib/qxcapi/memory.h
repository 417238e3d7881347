// The CryptoAPI toolkit's allocator. It is the OpenSSL toolkit's under another name, so that the two share
// the blob rule and the coders, and Block and OwnedBlob own what either hands out.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>

#include "toolkit/core/blob.h"
#include "toolkit/core/memory.h"

namespace vela {

/// A zero-filled block, or NULL.
inline void* qxxCAPI_malloc(std::size_t size) {
    return qxxCrypt_malloc(size);
}

/// NULL does nothing.
inline void qxxCAPI_free(void* block) {
    qxxCrypt_free(block);
}

/// Frees what the toolkit allocated, and empties the blob.
inline void QXXCAPI_FreeBlob(QXXCryptBlob* blob) {
    QXXCrypt_FreeBlob(blob);
}

/// A zero-filled block for a T, or for `size` bytes that begin with one. Throws std::bad_alloc.
template <class T>
T* allocateZeroed(std::size_t size = sizeof(T)) {
    void* block = qxxCAPI_malloc(size);
    if (!block) throw std::bad_alloc{};
    return static_cast<T*>(block);
}

/// A NUL-terminated copy in a new block. Throws std::bad_alloc.
inline wchar_t* newWideText(std::wstring_view text) {
    auto* block = allocateZeroed<wchar_t>((text.size() + 1) * sizeof(wchar_t));
    text.copy(block, text.size());
    return block;
}

}  // namespace vela
