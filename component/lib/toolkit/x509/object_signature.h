// Signing and verifying certificates, requests, CRLs and OCSP messages. The signature value goes through the
// key handle's operations, so the key may be on a token.
#pragma once

#include <openssl/x509.h>

#include "toolkit/core/handle.h"

namespace vela {

/// The fields of a signed object, lent by it.
struct SignedParts {
    const ASN1_VALUE* content;  ///< What is signed.
    const ASN1_ITEM* contentType;
    X509_ALGOR* algorithm;
    ASN1_BIT_STRING* signature;
    X509_ALGOR* innerAlgorithm = nullptr;  ///< Where the content names the algorithm too.
};

/// Those of a SEQUENCE that begins with the content, the algorithm and the signature.
SignedParts signedPartsOf(const void* object, const ASN1_ITEM* type);

/// Names the algorithm, signs, and returns the signature's length; 0 on failure. MD5 with an EC key has no
/// algorithm, and fails.
int qxxCrypt_ASN1_sign(const SignedParts& parts, const QXXCryptHandle* hKey, int hashId);

/// The same in two halves, for a key of OpenSSL's type `keyType` that is elsewhere. Each returns the length
/// of what it wrote; 0 on failure.
int qxxCrypt_ASN1_getHashValue(const SignedParts& parts, int keyType, int hashId, QXXCryptBlob& digest);
int qxxCrypt_ASN1_setSignatureValue(ASN1_BIT_STRING* bits, ByteView signature);

/// 1 when the signature verifies with the public key, else -1. Knows PKCS#1 v1.5 and ECDSA, each only under
/// the name of an algorithm of its key's type.
int qxxCrypt_ASN1_verify(const SignedParts& parts, const QXXCryptHandle* hKey);

/// A sign operation, by the low four bits of `hashId`: kOk or kSigningFailed.
int signParts(const SignedParts& parts, const QXXCryptHandle* hKey, int hashId);

/// A verify operation: kOk or kSignatureInvalid.
int verifyParts(const SignedParts& parts, const QXXCryptHandle* hKey);

/// The sign and the verify operation of any handle; kWrongHandleType when it has none.
int QXXCrypt_SignObject(QXXCryptHandle* hObject, const QXXCryptHandle* hPrivateKey, int hashId);
int QXXCrypt_VerifyObject(const QXXCryptHandle* hObject, const QXXCryptHandle* hPublicKey);

}  // namespace vela
