// Hashes in the default provider. The low four bits of the flags are a QXXCryptHashAlg; there is no SHA-224.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include "qxcapi/handle.h"
#include "toolkit/core/hash_id.h"

namespace vela {

/// One hash algorithm, as CryptoAPI and CNG name it.
struct CapiHashAlgorithm {
    QXXCryptHashAlg id;
    ALG_ID algId;
    const wchar_t* cngName;
};

/// NULL when the flags name no hash that this toolkit has.
const CapiHashAlgorithm* capiHashById(unsigned flags);

/// A new hash; kBadArgument for an unknown id, kNoProvider without a default context.
int QXXCAPI_HashInit(QXXCAPIHandle** out, unsigned flags);
int QXXCAPI_HashUpdate(QXXCAPIHandle* hHash, const void* data, int length, unsigned reserved);

/// Writes the digest and frees the handle. After a failure the handle is still the caller's.
int QXXCAPI_HashFinal(QXXCAPIHandle* hHash, int reserved, QXXCryptBlob* out);

/// The same for a handle that has an owner, which is empty after success.
int finishHash(CapiHandlePtr& hHash, QXXCryptBlob& out);

/// The length in bytes of the digest that a hash of any provider gives.
int digestSize(HCRYPTHASH hash, DWORD& size);

/// Adds data, which may be empty, to a hash of any provider.
int addToHash(HCRYPTHASH hash, ByteView data);

}  // namespace vela
