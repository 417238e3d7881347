// The operations of a key handle. Every signature and raw RSA operation of the toolkit goes through these
// tables, and so works alike with a key in memory and one on a token.
#pragma once

#include "toolkit/core/handle.h"
#include "toolkit/keys/sign_flags.h"

namespace vela {

struct QXXCryptKeyOps {
    int (*encrypt)(const QXXCryptHandle* hKey, const void* data, int length, int flags, QXXCryptBlob* out);
    int (*decrypt)(const QXXCryptHandle* hKey, const void* data, int length, int flags, QXXCryptBlob* out);
    /// NULL for a public key.
    int (*sign)(const QXXCryptHandle* hKey, const void* data, int length, int flags, QXXCryptBlob* out);
    /// NULL for a private key.
    int (*verify)(const QXXCryptHandle* hKey, const void* signature, int signatureLength, const void* data,
                  int length, int flags);
    int (*size)(const QXXCryptHandle* hKey);
    int (*type)(const QXXCryptHandle* hKey);
    int (*modulus)(const QXXCryptHandle* hKey, QXXCryptBlob* out);
    int (*exponent)(const QXXCryptHandle* hKey, QXXCryptBlob* out);
    int (*reserved)(const QXXCryptHandle* hKey);
};

const QXXCryptKeyOps* qxxCrypt_GetPrivateKeyOps();
const QXXCryptKeyOps* qxxCrypt_GetPublicKeyOps();

// The four raw operations take QXXCryptSignFlags, and give kUnusableKey for a key of another algorithm.

/// RSA encryption, with OAEP if asked. Fails with the token's code or kEncryptionFailed.
int QXXCrypt_PublicEncrypt(const QXXCryptHandle* hPubKey, const void* data, int length, int flags,
                           QXXCryptBlob* out);

/// Recovers what an RSA signature holds. With an EC key, checks the DER signature against the digest that
/// `out` holds, and leaves `out` as it is. Fails with kDecryptionFailed.
int QXXCrypt_PublicDecrypt(const QXXCryptHandle* hPubKey, const void* data, int length, int flags,
                           QXXCryptBlob* out);

/// The RSA signature of the input, which for PSS must be a digest, or its ECDSA signature in DER.
/// Fails with the token's code or kEncryptionFailed.
int QXXCrypt_PrivateEncrypt(const QXXCryptHandle* hPriKey, const void* data, int length, int flags,
                            QXXCryptBlob* out);

/// RSA decryption, with OAEP if asked. Fails with kDecryptionFailed.
int QXXCrypt_PrivateDecrypt(const QXXCryptHandle* hPriKey, const void* data, int length, int flags,
                            QXXCryptBlob* out);

}  // namespace vela
