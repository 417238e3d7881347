// CryptoAPI's structures, and its coding of those that a constant such as X509_NAME names.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <cstdint>

#include "qxcapi/memory.h"
#include "support/bytes.h"

namespace vela {

inline constexpr DWORD kAsnEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

/// The DER of a structure, in a new block for qxxCAPI_free. After FALSE, GetLastError tells why.
BOOL qxxCAPIEncodeObject(const char* structType, const void* structInfo, std::uint8_t** out, int* length);

/// The same, into a string of bytes; kMalformedData when the structure cannot be encoded.
int encodeStructure(const char* structType, const void* structInfo, SecretBytes& der);

/// The structure and all that it points to, in one block; NULL when the DER is not such a structure. With
/// CRYPT_DECODE_NOCOPY_FLAG it points into `der` too. Throws std::bad_alloc.
Block<void> decodeStructure(const char* structType, ByteView der, DWORD flags);

template <class T>
Block<T> decodeStructure(const char* structType, ByteView der, DWORD flags) {
    return Block<T>{static_cast<T*>(decodeStructure(structType, der, flags).release())};
}

/// The bytes of one of CryptoAPI's blobs.
template <class Blob>
ByteView viewOf(const Blob& blob) {
    return {blob.pbData, blob.cbData};
}

/// Turns a number between big-endian and CryptoAPI's order, least significant byte first.
void qxxCAPIReverseBytes(QXXCryptBlob* blob);

}  // namespace vela
