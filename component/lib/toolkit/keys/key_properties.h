// What can be read from a key handle, private or public.
#pragma once

#include <openssl/evp.h>

#include "toolkit/core/handle.h"

namespace vela {

/// In bytes: the length of the modulus, or of the longest ECDSA signature. 0 for a handle that is no key.
int qxxCrypt_KeySize(const QXXCryptHandle* hKey);

/// OpenSSL's key type, such as EVP_PKEY_RSA or EVP_PKEY_EC. EVP_PKEY_NONE for a handle that is no key.
int qxxCrypt_KeyType(const QXXCryptHandle* hKey);

/// Always -1.
int qxxCrypt_KeyReserved(const QXXCryptHandle* hKey);

/// kOk when `certPublicKey` is the public half of the handle's key, else kKeyMismatch.
int qxxCrypt_CheckKeyMatch(const QXXCryptHandle* hKey, const EVP_PKEY* certPublicKey);

/// The same for two handles, each private or public; kCallFailed when both are neither RSA nor EC.
int QXXCrypt_KeyPairMatch(const QXXCryptHandle* hKey1, const QXXCryptHandle* hKey2);

// The readers write numbers big-endian, and do not report the needed length with kBufferTooSmall. They give
// kUnusableKey for a key of another algorithm, and for a private part that the key lacks or a token keeps.

int qxxCrypt_KeyGetModulus(const QXXCryptHandle* hKey, QXXCryptBlob* out);
int qxxCrypt_KeyGetExponent(const QXXCryptHandle* hKey, QXXCryptBlob* out);
int qxxCrypt_KeyGetPrivateExponent(const QXXCryptHandle* hKey, QXXCryptBlob* out);
int qxxCrypt_KeyGetPrime1(const QXXCryptHandle* hKey, QXXCryptBlob* out);
int qxxCrypt_KeyGetPrime2(const QXXCryptHandle* hKey, QXXCryptBlob* out);
int qxxCrypt_KeyGetExponent1(const QXXCryptHandle* hKey, QXXCryptBlob* out);
int qxxCrypt_KeyGetExponent2(const QXXCryptHandle* hKey, QXXCryptBlob* out);
int qxxCrypt_KeyGetCoefficient(const QXXCryptHandle* hKey, QXXCryptBlob* out);

/// As a DER OBJECT IDENTIFIER.
int qxxCrypt_KeyGetECCurve(const QXXCryptHandle* hKey, QXXCryptBlob* out);
/// Uncompressed.
int qxxCrypt_KeyGetECPoint(const QXXCryptHandle* hKey, QXXCryptBlob* out);
int qxxCrypt_KeyGetECPrivateValue(const QXXCryptHandle* hKey, QXXCryptBlob* out);

/// The public name of qxxCrypt_KeyGetModulus.
int QXXCrypt_GetRSAModulus(const QXXCryptHandle* hKey, QXXCryptBlob* modulus);

}  // namespace vela
