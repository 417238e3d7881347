// Hash algorithms by their ids, hash contexts as handles, and the DigestInfo.
#pragma once

#include <openssl/evp.h>

#include "support/bytes.h"
#include "support/owned.h"
#include "toolkit/core/handle.h"
#include "toolkit/core/hash_id.h"

namespace vela {

struct HashAlgorithm {
    QXXCryptHashAlg id;  ///< Never kHashDefault.
    const char* name;    ///< OpenSSL's short name, such as "SHA256".
    const EVP_MD* (*digest)();
    int size;  ///< Of a digest, in bytes.
    int nid;
    int rsaSignatureNid;
    int ecdsaSignatureNid;  ///< NID_undef for MD5.
};

/// The hash that the low four bits of `flags` name; NULL for an id above kHashSha512.
const HashAlgorithm* hashById(int flags);

/// The hash for OAEP, PSS and key agreement: SHA-224 to SHA-512 by their ids, SHA-1 for every other id.
const HashAlgorithm& paddingHash(int flags);

/// NULL for a digest that has no id.
const HashAlgorithm* hashByNid(int nid);

/// The digest of `data` in one step; kCallFailed when OpenSSL fails.
int hashBytes(const HashAlgorithm& hash, ByteView data, Bytes& digest);
int hashBytes(const EVP_MD* hash, ByteView data, Bytes& digest);

using HashContextPtr = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

template <>
struct HandleTraits<EVP_MD_CTX> : HeldAs<kHandleHash> {};

/// A new hash context; kBadArgument for an id above kHashSha512.
int QXXCrypt_HashInit(QXXCryptHandle** out, int flags);
int QXXCrypt_HashUpdate(QXXCryptHandle* hHash, const void* data, int length);

/// Writes the digest and frees the handle. After a failure the handle is still the caller's, and unchanged.
int QXXCrypt_HashFinal(QXXCryptHandle* hHash, int reserved, QXXCryptBlob* out);

/// The same for a handle that has an owner, which is empty after success.
int finishHash(HandlePtr& hash, QXXCryptBlob& out);

/// The DER DigestInfo of a digest made with the algorithm `nid`; kCallFailed when that has no identifier.
int encodeDigestInfo(int nid, ByteView digest, Bytes& der);

/// The same by hash id, into a new block. A negative id means SHA-1, as 0 does; one above kHashSha512 gives
/// kBadArgument.
int qxxCrypt_EncodeDigestInfo(const void* digest, int length, int hashId, char** out, int* outLength);

}  // namespace vela
