// Bare signatures: PKCS#1 v1.5 with an RSA key, ECDSA in DER with an EC key. The flags are a hash id,
// kSignHashFirst and kSignBareDigest. An id above kHashSha512, or a digest of another length than the hash's,
// gives kBadArgument.
#pragma once

#include "toolkit/core/handle.h"
#include "toolkit/keys/hash.h"
#include "toolkit/keys/sign_flags.h"

namespace vela {

/// Fails as QXXCrypt_PrivateEncrypt does.
int QXXCrypt_PureSign(const QXXCryptHandle* hPriKey, const void* data, int length, int flags,
                      QXXCryptBlob* out);

/// kSignatureInvalid for an RSA signature of something else; kSignatureUnreadable for one that the key does
/// not open, and for every bad ECDSA signature.
int QXXCrypt_PureVerify(const QXXCryptHandle* hPubKey, const void* signature, int signatureLength,
                        const void* data, int length, int flags);

}  // namespace vela
